// The projection: tile numbers of known places, round trips, tile corners.
#include <gtest/gtest.h>

#include "services/map/WebMercator.h"

using namespace services;

// Checks the mercator functions against fixed tile numbers and against each other. tileAt is
// compared with a table of places; then unproject has to undo project, and the corners from
// tileNorthWest have to enclose the point whose tile they belong to.
TEST(WebMercator, TileNumbersOfKnownPlacesAtSeveralZooms) {
    struct Case {
        const char* place;
        double lat, lon;
        int zoom, x, y;
    } cases[] = {
        {"London", 51.5074, -0.1278, 0, 0, 0},
        {"London", 51.5074, -0.1278, 5, 15, 10},
        {"London", 51.5074, -0.1278, 10, 511, 340},
        {"London", 51.5074, -0.1278, 18, 130978, 87169},
        {"New York", 40.7128, -74.0060, 5, 9, 12},
        {"New York", 40.7128, -74.0060, 15, 9647, 12320},
        {"Sydney", -33.8688, 151.2093, 1, 1, 1},
        {"Sydney", -33.8688, 151.2093, 10, 942, 614},
        {"Sydney", -33.8688, 151.2093, 18, 241179, 157310},
        {"Null Island", 0.0001, 0.0001, 1, 1, 0},
        {"Null Island", 0.0001, 0.0001, 15, 16384, 16383},
        {"far north-west", 85.0, -179.99, 15, 0, 53},
        {"far south-east", -85.0, 179.99, 10, 1023, 1022},
        {"beyond the north edge", 89.9, 0.0, 3, 4, 0},
        {"beyond the south edge", -89.9, 0.0, 3, 4, 7},
        {"180° E wraps to 180° W", 10.0, 180.0, 2, 0, 1},
    };
    // The last rows test the edges. Zoom 3 has rows 0 to 7, so latitudes beyond the projection are
    // held to row 0 or 7. Zoom 2 has columns 0 to 3, so 180° E, which would be column 4, becomes
    // 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.place) + " at zoom " + std::to_string(c.zoom));
        TileId t = mercator::tileAt(c.lat, c.lon, c.zoom);
        EXPECT_EQ(t.zoom, c.zoom);
        EXPECT_EQ(t.x, c.x);
        EXPECT_EQ(t.y, c.y);
    }
}

TEST(WebMercator, ProjectionRoundTripsAndTileCornersHoldTheirPoints) {
    for (double lat : {-85.0, -60.5, -12.25, 0.0, 0.001, 33.3, 52.52, 84.9})
        for (double lon : {-179.9, -77.25, -0.001, 0.0, 4.9, 151.2, 179.9}) {
            SCOPED_TRACE(std::to_string(lat) + ", " + std::to_string(lon));
            glm::dvec2 back = mercator::unproject(mercator::project(lat, lon));
            EXPECT_NEAR(back.x, lat, 1e-9);
            EXPECT_NEAR(back.y, lon, 1e-9);
            for (int zoom : {0, 7, 16, 22}) {
                TileId t = mercator::tileAt(lat, lon, zoom);
                glm::dvec2 nw = mercator::tileNorthWest(t);
                // A tile's south-east corner is the north-west corner of its diagonal neighbour,
                // which may lie off the grid: at zoom 0 this asks for {0, 1, 1} and needs
                // longitude 180, so tileNorthWest must not wrap it to -180.
                glm::dvec2 se = mercator::tileNorthWest({zoom, t.x + 1, t.y + 1});
                // x is latitude and y longitude. Latitude falls as rows grow, so the north-west
                // corner is the upper bound here and the lower one for longitude.
                EXPECT_LE(lat, nw.x + 1e-9);
                EXPECT_GE(lat, se.x - 1e-9);
                EXPECT_GE(lon, nw.y - 1e-9);
                EXPECT_LE(lon, se.y + 1e-9);
            }
        }
    EXPECT_NEAR(mercator::tileNorthWest({0, 0, 0}).x, mercator::MAX_LATITUDE, 1e-9) << "the world is square";
    // project maps the world to 0 to 1 on both axes, so the equator and the prime meridian meet in
    // the middle.
    EXPECT_DOUBLE_EQ(mercator::project(0, 0).x, 0.5);
    EXPECT_DOUBLE_EQ(mercator::project(0, 0).y, 0.5);
}
