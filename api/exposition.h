// The Prometheus text exposition format (version 0.0.4) of a snapshot: what
// GET /metrics returns. A pure function, so the exact text is testable.
#pragma once

#include <string>
#include <string_view>

#include "api/snapshot.h"

namespace api {

// The Content-Type the format is served with.
inline constexpr const char* kExpositionContentType = "text/plain; version=0.0.4; charset=utf-8";

std::string render_metrics(const MetricsSnapshot& s);

// The series a fleet dashboard adds, served after render_metrics's: the
// rates by window, the pool's view of the rate, the configured servers, the
// failovers and the connection policy's state.
std::string render_fleet_metrics(const MetricsSnapshot& s);

// A label value with backslash, double quote and line feed escaped, as the
// format requires.
std::string escape_label_value(std::string_view value);

// A sample value: the shortest text that reads back as the same double (in
// plain decimals from 1e-4 up to 1e21), "+Inf", "-Inf" or "NaN". The JSON
// summary writes its finite numbers the same way.
std::string format_sample(double value);

}  // namespace api
