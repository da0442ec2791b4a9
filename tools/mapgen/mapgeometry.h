#pragma once

// The geometry of every map picture mapgen draws and of every point table it
// writes: both come from here, so the two cannot disagree. Longitude east
// and latitude north positive, in degrees; x, y in picture pixels.

#include <cmath>

namespace mapgen {

struct Size {
    int w, h;
};

// fieldmap.jpg: plate carree at 3.2 px per degree, the field boxes' grid.
constexpr Size kFieldMap{1276, 640};
inline double fmX(double lon) { return 62 + 3.2 * (lon + 180); }
inline double fmY(double lat) { return 315 - 3.2 * lat; }

// wm.jpg: a world map starting near 34.6 W and wrapping past 30 W at the
// right border, where field H's strip is 11.2 px per degree.
constexpr Size kWorldMap{3883, 2486};
constexpr double kWmLeft = -34.6078431372549;  // lon at x = 0
// u: longitude unwrapped into [kWmLeft, kWmLeft + 380.7)
inline double wmXu(double u) { return u <= 320 ? 47 + 10.2 * (u + 30) : 3617 + 11.2 * (u - 320); }
inline double wmUnwrap(double lon)
{
    double u = lon;
    while (u < kWmLeft) u += 360;
    while (u >= kWmLeft + 360) u -= 360;
    return u;
}
inline double wmX(double lon) { return wmXu(wmUnwrap(lon)); }
inline double wmY(double lat) { return 70 + 13.4 * (90 - lat); }

// wazmap.jpg: plate carree at 6 px per degree, lat 85..-65.
constexpr Size kWazMap{2160, 900};
inline double wazX(double lon) { return 6 * (lon + 180); }
inline double wazY(double lat) { return 6 * (85 - lat); }

// italia.jpg: lon 6..19, lat 47.2..35.5, 75 x 100 px per degree.
constexpr Size kItalia{1015, 1210};
inline double itX(double lon) { return 20 + 75 * (lon - 6); }
inline double itY(double lat) { return 20 + 100 * (47.2 - lat); }

// Square.jpg: lon -32..48, lat 72..27, 16 x 28 px per degree.
constexpr Size kSquareMap{1320, 1300};
inline double sqX(double lon) { return 30 + 16 * (lon + 32); }
inline double sqY(double lat) { return 30 + 28 * (72 - lat); }

// South-west corner of a locator field or square (letters A..R, digits).
inline double fieldLon(char c1) { return -180 + 20 * (c1 - 'A'); }
inline double fieldLat(char c2) { return -90 + 10 * (c2 - 'A'); }
// Centre of a four-character square.
inline double squareLon(const char* s) { return fieldLon(s[0]) + 2 * (s[2] - '0') + 1; }
inline double squareLat(const char* s) { return fieldLat(s[1]) + (s[3] - '0') + 0.5; }

// Pictures with a marked point (the pointer, the zone badges): 55 x 59,
// the point at pixel (27, 29).
constexpr Size kBadge{55, 59};
constexpr int kAnchorX = 27, kAnchorY = 29;

// Regional country maps: equirectangular about the mid latitude, 40 px margins.
struct Region {
    const char* file;
    double lon0, lon1, lat0, lat1;  // lat0 south, lat1 north
    double scale;                   // px per degree of latitude
    bool polar;                     // azimuthal about the South Pole instead
};
constexpr Region kRegions[] = {
    {"map_eu.jpg", -32, 62, 26, 82, 20, false},    {"map_af.jpg", -30, 60, -56, 38, 11, false},
    {"map_me.jpg", 25, 100, -10, 45, 14, false},   {"map_ea.jpg", 90, 155, -12, 55, 14, false},
    {"map_na.jpg", -170, -10, 14, 84, 12, false},  {"map_ca.jpg", -120, -55, 5, 33, 18, false},
    {"map_sa.jpg", -95, -25, -60, 15, 12, false},  {"map_nas.jpg", 40, 190, 40, 82, 12, false},
    {"map_oc.jpg", 110, 255, -55, 30, 8, false},   {"map_io.jpg", 40, 100, -56, 0, 12, false},
    {"map_an.jpg", -180, 180, -90, -58, 10, true},
};
constexpr double kDeg = 3.14159265358979323846 / 180;
inline double regionXScale(const Region& r) { return r.scale * std::cos((r.lat0 + r.lat1) / 2 * kDeg); }
inline Size regionSize(const Region& r)
{
    if (r.polar) return {800, 800};
    return {int(std::lround(80 + (r.lon1 - r.lon0) * regionXScale(r))),
            int(std::lround(80 + (r.lat1 - r.lat0) * r.scale))};
}
inline bool regionContains(const Region& r, double lon, double lat)
{
    if (r.polar) return lat <= r.lat1;
    double l = lon;
    while (l < r.lon0) l += 360;
    while (l > r.lon1 && l - 360 >= r.lon0) l -= 360;
    return l >= r.lon0 && l <= r.lon1 && lat >= r.lat0 && lat <= r.lat1;
}
// The point of (lon, lat) on a region map; lon shifted by 360 into the region.
inline void regionPoint(const Region& r, double lon, double lat, double& x, double& y)
{
    if (r.polar) {
        const double d = 10 * (90 + lat);
        x = 400 + d * std::sin(lon * kDeg);
        y = 400 - d * std::cos(lon * kDeg);
        return;
    }
    x = 40 + (lon - r.lon0) * regionXScale(r);
    y = 40 + (r.lat1 - lat) * r.scale;
}

}  // namespace mapgen
