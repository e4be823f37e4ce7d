#pragma once
// Feeds that cannot be meant: the station reads F in mm/s and caps it at the machine's top
// speed, so a program whose feeds exceed that speed by more than twice was almost surely
// written in mm/min and would cut at the top speed. Such a program is flagged at every load.
#include <optional>
#include <string>

#include "nc/gcode_line.h"

namespace mivora {

// The highest feed of the program when it is above twice the top speed (mm/s).
std::optional<double> ExcessiveFeed(const TGcodeData& data, double topSpeed);

// The top speed of the fastest axis (VMax), the feed every F is capped at.
double TopSpeed();

// What the operator reads (Czech): the feed, the top speed and what was probably meant.
std::string FeedWarningText(double feed, double topSpeed);

}  // namespace mivora
