# The sprites are drawn as SVG under resources/Sprites/<folder>/<name>.svg and rasterised here to
# <name>.png at the size the SVG declares, under the generated resources folder that the engine
# searches after the shipped one (engine/storage/DataFolders). Slicing side files
# (<name>.sprite.json) are copied next to their image. Every library and program waits for the
# sprites, so a test or a run never meets a half-built set.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)

set(ORMALINE_GENERATED_RESOURCES_DIR ${CMAKE_BINARY_DIR}/generated/resources)
set(_sprite_sources_dir ${CMAKE_SOURCE_DIR}/resources/Sprites)

file(GLOB_RECURSE _sprite_svgs CONFIGURE_DEPENDS ${_sprite_sources_dir}/*.svg)
file(GLOB_RECURSE _sprite_sides CONFIGURE_DEPENDS ${_sprite_sources_dir}/*.sprite.json)

set(_sprite_outputs "")
foreach(svg IN LISTS _sprite_svgs)
  file(RELATIVE_PATH rel ${_sprite_sources_dir} ${svg})
  string(REGEX REPLACE "\\.svg$" ".png" rel_png ${rel})
  set(png ${ORMALINE_GENERATED_RESOURCES_DIR}/Sprites/${rel_png})
  get_filename_component(png_dir ${png} DIRECTORY)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${png_dir}
    COMMAND ${RSVG_CONVERT} --format=png --output=${png} ${svg}
    DEPENDS ${svg}
    COMMENT "Sprite ${rel_png}"
    VERBATIM)
  list(APPEND _sprite_outputs ${png})
endforeach()

foreach(side IN LISTS _sprite_sides)
  file(RELATIVE_PATH rel ${_sprite_sources_dir} ${side})
  set(out ${ORMALINE_GENERATED_RESOURCES_DIR}/Sprites/${rel})
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${side} ${out}
    DEPENDS ${side}
    VERBATIM)
  list(APPEND _sprite_outputs ${out})
endforeach()

add_custom_target(ormaline_sprites ALL DEPENDS ${_sprite_outputs})

# The engine library carries the folder's default and waits for the sprites; everything that
# links the engine (every program and test) builds after it.
# In the browser the folder is packaged into the page's own file system, at /generated.
if(EMSCRIPTEN)
  set(_generated_seen_by_program /generated)
else()
  set(_generated_seen_by_program ${ORMALINE_GENERATED_RESOURCES_DIR})
endif()
target_compile_definitions(engine_objs PRIVATE
  ORMALINE_GENERATED_RESOURCES_DIR="${_generated_seen_by_program}")
add_dependencies(engine_objs ormaline_sprites)
