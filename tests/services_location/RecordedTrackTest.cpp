// Reading recorded tracks: NMEA logs and GPX files.
#include <gtest/gtest.h>

#include "NmeaLog.h"
#include "services/location/GeoDistance.h"
#include "services/location/linux/RecordedTrack.h"
#include "support/TempDir.h"

using namespace services;
using testing_support::nmeaFix;
using testing_support::nmeaSentence;

// nmeaFix() writes an RMC and a GGA with the same time, so eight sentences must come out as four
// points. The altitude and the dilution are in the GGA alone.
TEST(NmeaTrack, MergesTheSentencesOfAnEpochAndReadsEveryHemisphere) {
    struct Case {
        // The four pairs cover N/E, S/E, N/W and S/W. The last has zero whole degrees: -0.5 is
        // written as 0030.0000,S, so the sign survives only in the hemisphere letter.
        double lat, lon;
    } cases[] = {{52.5, 4.25}, {-33.875, 151.2}, {43.5, -77.25}, {-0.5, -0.125}};
    std::string log;
    for (int i = 0; i < 4; ++i) log += nmeaFix(3600 + 2 * i, cases[i].lat, cases[i].lon, 1.2, 15.5 + i);
    RecordedTrack track = parseNmeaTrack(log);
    ASSERT_EQ(track.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Minutes are written with four decimals, so rounding can cost up to 0.00005 / 60, about
        // 8.3e-7 degrees, just inside the tolerance.
        EXPECT_NEAR(track[i].fix.latitude, cases[i].lat, 1e-6);
        EXPECT_NEAR(track[i].fix.longitude, cases[i].lon, 1e-6);
        EXPECT_DOUBLE_EQ(track[i].fix.altitude, 15.5 + i);
        EXPECT_FLOAT_EQ(track[i].fix.horizontalAccuracy, 6.0f) << "dilution 1.2 × 5 m";
        EXPECT_DOUBLE_EQ(track[i].offsetSeconds, 2.0 * i);
    }
}

// The pieces are timed at 10, 11, 12 and 13 seconds after midnight, and just the first and last
// are usable.
TEST(NmeaTrack, SkipsBadChecksumsInvalidFixesAndNoise) {
    std::string good = nmeaFix(10, 1.0, 2.0);
    std::string corrupted = nmeaFix(11, 9.0, 9.0);
    // The first '*' belongs to the RMC. Flipping the low bit of its first checksum digit always
    // changes that digit.
    corrupted[corrupted.find("*") + 1] ^= 1;  // both sentences of the epoch now fail their checksum
    // The last '*' belongs to the GGA. Its body has nine letters, an odd number, so bit 0x40 of
    // the XOR is set and the first digit is at least 4; writing 0 there makes it wrong.
    corrupted.replace(corrupted.rfind('*') + 1, 1, "0");
    // These checksums are right, so the sentences have to be refused for what they say: fix
    // quality 0 in the GGA and status V in the RMC.
    const std::string noFix = nmeaSentence("GPGGA,000012.00,0300.0000,N,00300.0000,E,0,00,99.9,0.0,M,0.0,M,,") +
                              nmeaSentence("GPRMC,000012.00,V,0300.0000,N,00300.0000,E,0.0,0.0,010124,,,N");
    const std::string noise = "garbage line\n$GPGSV,3,1,11,01,02,003,04*\n$GPGGA,notatime,,,,,1,,,,,,,,\n";
    const std::string later = nmeaFix(13, 4.0, 5.0);
    RecordedTrack track = parseNmeaTrack(good + corrupted + noFix + noise + later);
    ASSERT_EQ(track.size(), 2u);
    EXPECT_NEAR(track[0].fix.latitude, 1.0, 1e-6);
    EXPECT_NEAR(track[1].fix.latitude, 4.0, 1e-6);
    // Offsets count from the first kept point by the clock, 13 - 10 = 3, and not by the number of
    // points between.
    EXPECT_DOUBLE_EQ(track[1].offsetSeconds, 3.0);
}

// 86399 is 23:59:59, and the next fix is at 00:00:00. nmeaFix() writes the date 010124 on both
// sides of midnight, so the step of one second has to come from the time running back, not from
// the date.
TEST(NmeaTrack, ErrorEstimatesWinOverDilutionAndMidnightMovesTimeOn) {
    const std::string log = nmeaFix(86399, 1.0, 1.0) + nmeaSentence("GPGST,235959.00,1.0,2.0,1.0,0.0,3.0,4.0,5.0") +
                            nmeaFix(0, 1.0001, 1.0) +
                            nmeaSentence("GNRMC,000001.00,A,0100.0120,N,00100.0000,E,0,0,020124,,,A");
    RecordedTrack track = parseNmeaTrack(log);
    ASSERT_EQ(track.size(), 3u);
    // The GST shares the first fix's time and so joins its epoch. Without it the accuracy would be
    // 0.9 × 5 = 4.5 m.
    EXPECT_FLOAT_EQ(track[0].fix.horizontalAccuracy, 5.0f) << "hypot of the 3 m and 4 m errors";
    EXPECT_DOUBLE_EQ(track[1].offsetSeconds, 1.0);
    EXPECT_DOUBLE_EQ(track[2].offsetSeconds, 2.0) << "an RMC-only epoch from another talker";
    // 0100.0120 is 1 degree and 0.012 minutes: 1 + 0.012 / 60 = 1.0002.
    EXPECT_NEAR(track[2].fix.latitude, 1.0002, 1e-6);
    EXPECT_DOUBLE_EQ(track[2].fix.altitude, 10.0) << "no altitude: the previous one holds";
}

// A dilution or an error estimate that no receiver could mean (negative, or too big for any
// accuracy) gives the fix no accuracy of its own: it says the unknown one, as a fix without the
// field does, and never a negative or infinite number of metres.
TEST(NmeaTrack, ImpossibleDilutionsAndErrorsGiveTheUnknownAccuracy) {
    struct Case {
        // gstErrors holds the latitude and longitude errors of a GST sentence, separated by a
        // comma; when it is empty no GST is written.
        std::string hdop, gstErrors;
        float accuracy;
    };
    // 10 m is the unknown accuracy. 1e38 × 5 = 5e38 is above the largest float, about 3.4e38. A
    // usable dilution of 3.0 gives 15 m, and usable errors of 3 and 4 m give 5 m instead.
    const Case cases[] = {
        {"-5.0", "", 10.0f},
        {"1e300", "", 10.0f},
        {"1e38", "", 10.0f},  // finite as a double, not once multiplied and made a float
        {"", "", 10.0f},
        {"3.0", "-3.0,4.0", 15.0f},  // the impossible estimate is dropped, the dilution counts
        {"3.0", "1e300,1e300", 15.0f},
        {"3.0", "3.0,4.0", 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hdop + " / " + c.gstErrors);
        std::string log = nmeaSentence("GPGGA,120000.00,0100.0000,N,00200.0000,E,1,08," + c.hdop + ",10.0,M,47.0,M,,");
        if (!c.gstErrors.empty()) log += nmeaSentence("GPGST,120000.00,1.0,2.0,1.0,0.0," + c.gstErrors + ",5.0");
        RecordedTrack track = parseNmeaTrack(log);
        // The point itself must stay: a bad accuracy field costs the accuracy, not the position.
        ASSERT_EQ(track.size(), 1u);
        EXPECT_FLOAT_EQ(track[0].fix.horizontalAccuracy, c.accuracy);
    }
}

// Time fields are digits: a sign or an exponent would put a fix at another time, and the
// track's times would run backwards.
TEST(NmeaTrack, TimeFieldsWithSignsOrExponentsAreNoTimes) {
    for (const std::string bad : {"0000-1e300", "00000-1", "0000+1", "00001e", "12000.5e3", "120000.-5", "12:000"}) {
        SCOPED_TRACE(bad);
        // The checksum is computed over the bad time, so it is valid and the time field alone can
        // rule the sentence out. If it were accepted, its position at 3, 3 would show up as a
        // third point.
        const std::string log = nmeaFix(10, 1.0, 2.0) +
                                nmeaSentence("GPGGA," + bad + ",0300.0000,N,00300.0000,E,1,08,0.9,10.0,M,47.0,M,,") +
                                nmeaFix(12, 4.0, 5.0);
        RecordedTrack track = parseNmeaTrack(log);
        ASSERT_EQ(track.size(), 2u);
        EXPECT_NEAR(track[1].fix.latitude, 4.0, 1e-6) << "the valid point after it is kept";
        EXPECT_DOUBLE_EQ(track[0].offsetSeconds, 0.0);
        EXPECT_DOUBLE_EQ(track[1].offsetSeconds, 2.0);
    }
    // A real fraction still counts, also with one digit where nmeaFix() writes two: 11.5 - 10 =
    // 1.5.
    RecordedTrack fraction = parseNmeaTrack(nmeaFix(10, 1.0, 2.0) +
                                            nmeaSentence("GPRMC,000011.5,A,0100.0000,N,00200.0000,E,0,0,010124,,,A"));
    ASSERT_EQ(fraction.size(), 2u);
    EXPECT_DOUBLE_EQ(fraction[1].offsetSeconds, 1.5);
}

// A line far longer than any sentence is skipped whole, without being split into fields.
TEST(NmeaTrack, LinesLongerThanAnySentenceAreSkipped) {
    // The checksum, time and position here are all valid, so nothing but the 400 extra commas can
    // get this line skipped.
    const std::string padded =
        nmeaSentence("GPGGA,000011.00,0300.0000,N,00300.0000,E,1,08,0.9,10.0,M,47.0,M,," + std::string(400, ','));
    // Split into fields, this line would make more than 20 million empty strings.
    const std::string commas = "$" + std::string(20 * 1024 * 1024, ',') + "\n";
    RecordedTrack track = parseNmeaTrack(nmeaFix(10, 1.0, 2.0) + padded + commas + nmeaFix(12, 4.0, 5.0));
    ASSERT_EQ(track.size(), 2u);
    EXPECT_NEAR(track[1].fix.latitude, 4.0, 1e-6);
}

TEST(GpxTrack, ImpossibleDilutionsGiveTheUnknownAccuracy) {
    std::string error;
    RecordedTrack track = parseGpxTrack(R"(<gpx><trk><trkseg>
        <trkpt lat="1" lon="2"><hdop>-5</hdop></trkpt>
        <trkpt lat="1" lon="2"><hdop>1e300</hdop></trkpt>
        <trkpt lat="1" lon="2"><hdop>1e38</hdop></trkpt>
        <trkpt lat="1" lon="2"><hdop>1.5</hdop></trkpt>
    </trkseg></trk></gpx>)",
                                        error);
    // All four points are kept although they share one position; just the accuracy differs, and
    // 1.5 × 5 gives the last its 7.5 m.
    ASSERT_EQ(track.size(), 4u) << error;
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(track[i].fix.horizontalAccuracy, 10.0f) << i;
    EXPECT_FLOAT_EQ(track[3].fix.horizontalAccuracy, 7.5f);
}

TEST(GpxTrack, ReadsTrackPointsWithTimesZonesAndDilution) {
    const char* gpx = R"(<?xml version="1.0"?>
<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1">
  <trk><trkseg>
    <trkpt lat="48.5" lon="-2.25"><ele>12.5</ele><time>2024-05-01T10:00:00Z</time><hdop>2</hdop></trkpt>
    <trkpt lat="48.5001" lon="-2.25"><time>2024-05-01T12:00:04.5+02:00</time></trkpt>
  </trkseg><trkseg>
    <trkpt lat="48.5002" lon="-2.25"><time>2024-05-01T10:00:09Z</time></trkpt>
    <trkpt lat="999" lon="0"/>
  </trkseg></trk>
</gpx>)";
    std::string error;
    RecordedTrack track = parseGpxTrack(gpx, error);
    // Both segments join into one track with a single time base. The fourth point is dropped
    // because 999 is no latitude.
    ASSERT_EQ(track.size(), 3u) << error;
    EXPECT_DOUBLE_EQ(track[0].fix.latitude, 48.5);
    EXPECT_DOUBLE_EQ(track[0].fix.longitude, -2.25);
    EXPECT_DOUBLE_EQ(track[0].fix.altitude, 12.5);
    EXPECT_FLOAT_EQ(track[0].fix.horizontalAccuracy, 10.0f);
    // 12:00:04.5+02:00 is 10:00:04.5 UTC, which is 4.5 s after the first point.
    EXPECT_DOUBLE_EQ(track[1].offsetSeconds, 4.5) << "+02:00 is two hours ahead of UTC";
    EXPECT_DOUBLE_EQ(track[2].offsetSeconds, 9.0);
}

// Found by fuzzing: a date field in the form of a float ("9e99") overflowed the day count.
TEST(GpxTrack, TimeFieldsThatAreNotPlainDigitsAreNoTimes) {
    // Each string spoils one field: year, month, hour, second, zone hour, and a year that begins
    // with a space.
    for (const char* time : {"9e99-01-01T10:00:00Z", "2024-1e-01T10:00:00Z", "2024-01-01T+1:00:00Z",
                             "2024-01-01T10:00:-1Z", "2024-01-01T10:00:00+1e:00", " 202-01-01T10:00:00Z"}) {
        std::string error;
        const RecordedTrack track =
            parseGpxTrack(std::string(R"(<gpx><trk><trkseg><trkpt lat="1" lon="2"><time>)") + time +
                              R"(</time></trkpt><trkpt lat="1" lon="2"/></trkseg></trk></gpx>)",
                          error);
        // The point outlives its bad time. With no usable time on either point, the second is
        // placed one second after the first.
        ASSERT_EQ(track.size(), 2u) << time;
        EXPECT_DOUBLE_EQ(track[1].offsetSeconds, 1.0) << time << ": spaced as points without a time";
    }
}

TEST(GpxTrack, RoutesWithoutTimesAreSpacedBySecondsAndBadFilesSayWhy) {
    std::string error;
    RecordedTrack route = parseGpxTrack(
        R"(<gpx><rte><rtept lat="1" lon="2"/><rtept lat="1.5" lon="2"/><rtept lat="2" lon="2"/></rte></gpx>)", error);
    ASSERT_EQ(route.size(), 3u);
    EXPECT_DOUBLE_EQ(route[2].offsetSeconds, 2.0);

    // An unclosed document, another root element, and a well-formed GPX without points. The error
    // is cleared before each so that every file has to supply its own message.
    for (const char* bad : {"<gpx><trk>", "<kml/>", "<gpx><trk><trkseg/></trk></gpx>"}) {
        error.clear();
        EXPECT_TRUE(parseGpxTrack(bad, error).empty()) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    testing_support::TempDir dir;
    EXPECT_TRUE(readRecordedTrack("gpx", dir.file("missing.gpx"), error).empty());
    // Looking for the file name makes sure the message is about this file and not one left by the
    // loop above.
    EXPECT_NE(error.find("missing.gpx"), std::string::npos);
}

TEST(GeoDistance, MatchesKnownDistances) {
    // One degree along a meridian is π / 180 of the radius, so this value fixes the sphere at
    // about 6371008.8 m.
    EXPECT_NEAR(distanceMetres(0, 0, 1, 0), 111195.08, 0.1);
    EXPECT_NEAR(distanceMetres(52.0, 4.0, 52.0, 4.0), 0.0, 1e-9);
    // Paris to London, about 343.5 km on the sphere.
    EXPECT_NEAR(distanceMetres(48.8566, 2.3522, 51.5074, -0.1278) / 1000, 343.5, 1.0);
    // The longitudes differ by 359.9998 degrees as numbers but by 0.0002 on the ground: 0.0002 ×
    // 111195.08 = 22.24 m.
    EXPECT_NEAR(distanceMetres(0, 179.9999, 0, -179.9999), 22.24, 0.01) << "across the date line";
}
