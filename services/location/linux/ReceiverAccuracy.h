#pragma once
// What a receiver's report says of a fix's horizontal error, for the readers of receivers and
// recorded tracks alike: about the dilution of precision times the receiver's range error (a few
// metres is typical for consumer receivers), and a fixed guess where nothing says (GPX usually
// records no accuracy at all).

namespace services::receiver_accuracy {

constexpr double RANGE_ERROR_M = 5.0;
constexpr float UNKNOWN_ACCURACY_M = 10.0f;

}  // namespace services::receiver_accuracy
