#pragma once
// The Linux location backend named by the "location" setting:
//   auto                      gpsd, else GeoClue2, else the last fix kept in the data folder
//   gpsd[:HOST[:PORT]]        the gpsd daemon (default localhost, port 2947)
//   geoclue                   GeoClue2, the desktop's location service, on the system bus
//   nmea:FILE, gpx:FILE       a recorded track replayed on the app's scaled clock (a regular file)
//   nmea:DEVICE               a serial NMEA receiver (a terminal device such as /dev/ttyUSB0)
//   fixed:LAT,LON[,ACCURACY]  one position (degrees; accuracy in metres, default 5)
//   off                       location switched off by the user
// A value that names none of these gives a service whose start fails with the reason logged.
#include <memory>
#include <string>

#include "services/location/LocationService.h"

namespace services {

std::shared_ptr<LocationService> makeLocationBackend(const std::string& setting);

}  // namespace services
