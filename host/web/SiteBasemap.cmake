# Puts the offline basemap beside the page (BASEMAP to SITE/basemap.bin) with its manifest,
# SITE/basemap.json: its size and SHA-256, which the page checks a download against before it
# keeps it. Run by the web build: cmake -DBASEMAP=... -DSITE=... -P SiteBasemap.cmake
file(SIZE ${BASEMAP} bytes)
file(SHA256 ${BASEMAP} sum)
file(COPY_FILE ${BASEMAP} ${SITE}/basemap.bin ONLY_IF_DIFFERENT)
file(WRITE ${SITE}/basemap.json "{\"file\": \"basemap.bin\", \"bytes\": ${bytes}, \"sha256\": \"${sum}\"}\n")
