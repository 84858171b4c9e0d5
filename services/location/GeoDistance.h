#pragma once
// Great-circle distance between two positions on the mean Earth sphere; metres.
namespace services {

double distanceMetres(double latitudeA, double longitudeA, double latitudeB, double longitudeB);

}  // namespace services
