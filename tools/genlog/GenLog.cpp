#include "GenLog.h"
#include <unistd.h>
#include <cstdio>
#include <cstdlib>

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

namespace vesk::genlog {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEarthRadiusKm = 40009.0 / (2 * kPi);
constexpr int kFrequentStations = 5000;
constexpr double kFrequentShare = 0.8;  // of the QSOs; the rest go to calls seen once
constexpr double kLocalShare = 0.3;     // of the stations: near the station's own locator
constexpr const char* kDefaultStationLocator = "JN45NL";
constexpr double kHotShare = 0.15;  // sparse shape: of the QSOs, in the few hot squares

// ---- SQLite helpers -------------------------------------------------------

class Conn {
public:
    explicit Conn(const std::string& path)
    {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) fail("open " + path);
    }
    ~Conn() { sqlite3_close(db_); }
    Conn(const Conn&) = delete;
    Conn& operator=(const Conn&) = delete;

    sqlite3* get() const { return db_; }
    void exec(const char* sql)
    {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(sql);
    }
    [[noreturn]] void fail(const std::string& what) const
    {
        throw std::runtime_error(what + ": " + sqlite3_errmsg(db_));
    }

private:
    sqlite3* db_ = nullptr;
};

std::string trimmed(const char* p)
{
    std::string s = p ? p : "";
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

std::string quoted(const std::string& name)
{
    std::string q = "\"";
    for (char c : name) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + '"';
}

class Stmt {
public:
    Stmt(Conn& c, const char* sql) : c_(c)
    {
        if (sqlite3_prepare_v2(c.get(), sql, -1, &s_, nullptr) != SQLITE_OK) c.fail(sql);
    }
    ~Stmt() { sqlite3_finalize(s_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    bool step()
    {
        const int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) c_.fail(sqlite3_sql(s_));
        return false;
    }
    // Text columns come back trimmed, except where blanks matter (band names).
    std::string text(int i) const { return trimmed(raw(i)); }
    std::string rawText(int i) const { return raw(i) ? raw(i) : ""; }
    double real(int i) const { return sqlite3_column_double(s_, i); }
    int integer(int i) const { return sqlite3_column_int(s_, i); }

    // Text is bound without a copy: it must outlive the next step().
    void bind(int i, const std::string& v)
    {
        if (v.empty()) sqlite3_bind_null(s_, i);
        else sqlite3_bind_text(s_, i, v.data(), int(v.size()), SQLITE_STATIC);
    }
    void bind(int i, const char* v) { sqlite3_bind_text(s_, i, v, -1, SQLITE_STATIC); }
    void bind(int i, long long v) { sqlite3_bind_int64(s_, i, v); }
    void bind(int i, double v) { sqlite3_bind_double(s_, i, v); }
    void reset() { sqlite3_reset(s_); }

private:
    const char* raw(int i) const { return reinterpret_cast<const char*>(sqlite3_column_text(s_, i)); }
    Conn& c_;
    sqlite3_stmt* s_ = nullptr;
};

// ---- Randomness: the same numbers on every platform for a given seed -------

class Rng {
public:
    explicit Rng(std::uint64_t seed) : g_(seed) {}
    double unit() { return double(g_() >> 11) * 0x1.0p-53; }  // [0, 1)
    bool chance(double p) { return unit() < p; }
    std::size_t below(std::size_t n) { return std::size_t(unit() * double(n)); }
    double within(double lo, double hi) { return lo + unit() * (hi - lo); }
    template <class T>
    const T& pick(const std::vector<T>& v)
    {
        return v[below(v.size())];
    }

private:
    std::mt19937_64 g_;
};

// Index drawn from cumulative weights.
class Weighted {
public:
    void add(double w) { cum_.push_back((cum_.empty() ? 0 : cum_.back()) + w); }
    bool empty() const { return cum_.empty() || cum_.back() <= 0; }
    std::size_t draw(Rng& rng) const
    {
        const auto it = std::upper_bound(cum_.begin(), cum_.end(), rng.unit() * cum_.back());
        return std::min<std::size_t>(it - cum_.begin(), cum_.size() - 1);
    }

private:
    std::vector<double> cum_;
};

// ---- Geography ------------------------------------------------------------

struct LatLon {
    double lat = 0, lon = 0;  // degrees
};

bool validLocator(const std::string& l)
{
    auto in = [&](std::size_t i, char a, char b) {
        const char c = char(std::toupper(l[i]));
        return c >= a && c <= b;
    };
    return l.size() >= 6 && in(0, 'A', 'R') && in(1, 'A', 'R') && in(2, '0', '9') && in(3, '0', '9') &&
           in(4, 'A', 'X') && in(5, 'A', 'X');
}

LatLon centreOf(const std::string& l)
{
    auto up = [&](std::size_t i) { return std::toupper(l[i]); };
    return {(up(1) - 'A') * 10.0 + (l[3] - '0') + (up(5) - 'A' + 0.5) / 24.0 - 90,
            (up(0) - 'A') * 20.0 + (l[2] - '0') * 2.0 + (up(4) - 'A' + 0.5) / 12.0 - 180};
}

std::string locatorOf(LatLon p)
{
    const double lon = std::fmod(std::fmod(p.lon + 180, 360) + 360, 360);
    const double lat = std::clamp(p.lat + 90, 0.0, 179.999);
    return {char('A' + int(lon / 20)),
            char('A' + int(lat / 10)),
            char('0' + int(std::fmod(lon, 20) / 2)),
            char('0' + int(std::fmod(lat, 10))),
            char('A' + int(std::fmod(lon, 2) * 12)),
            char('A' + int(std::fmod(lat, 1) * 24))};
}

int distanceKm(LatLon a, LatLon b)
{
    const double r = kPi / 180;
    const double c = std::sin(a.lat * r) * std::sin(b.lat * r) +
                     std::cos(a.lat * r) * std::cos(b.lat * r) * std::cos((a.lon - b.lon) * r);
    return int(std::lround(kEarthRadiusKm * std::acos(std::clamp(c, -1.0, 1.0))));
}

LatLon jitter(Rng& rng, LatLon p, double dLat, double dLon)
{
    return {std::clamp(p.lat + rng.within(-dLat, dLat), -89.0, 89.0), p.lon + rng.within(-dLon, dLon)};
}

// ---- Reference data -------------------------------------------------------

struct Prefix {
    std::string prefisso, country, continente;
    int cq = 0, itu = 0;
};

struct Band {
    std::string name;  // as stored, leading blanks kept
    double mhz = 0, loKhz = 0, hiKhz = 0, power = 0;
    std::string mode;  // the band's usual mode
    bool vhf() const { return mhz >= 50; }
};

// The prefix a call starts with: up to and including its first digit group
// (a leading digit does not start the group).
std::string callPrefix(const std::string& call)
{
    std::size_t i = 1;
    while (i < call.size() && !std::isdigit(static_cast<unsigned char>(call[i]))) ++i;
    while (i < call.size() && std::isdigit(static_cast<unsigned char>(call[i]))) ++i;
    return i < call.size() ? call.substr(0, i) : std::string();
}

struct Reference {
    std::vector<Prefix> prefixes;
    std::vector<std::size_t> europe;  // indexes into prefixes
    std::vector<std::size_t> local;   // the station's own country
    std::map<std::string, LatLon> countryHome;
    std::map<std::string, std::vector<std::string>> provinces;
    std::vector<Band> bands;
    std::vector<std::string> modes, propagations;
    LatLon station;
};

void fallbackPrefixes(Reference& ref)
{
    static const struct {
        const char *p, *country, *cont;
        int cq, itu;
        const char* loc;
    } builtIn[] = {
        {"I1", "I", "EU", 15, 28, "JN45NL"},   {"IK2", "I", "EU", 15, 28, "JN45NL"},
        {"IZ5", "I", "EU", 15, 28, "JN53PT"},  {"IW3", "I", "EU", 15, 28, "JN65BM"},
        {"IK0", "I", "EU", 15, 28, "JN61FV"},  {"DL1", "DL", "EU", 14, 28, "JO51AA"},
        {"F5", "F", "EU", 14, 27, "JN06BV"},   {"G4", "G", "EU", 14, 27, "IO92JL"},
        {"EA3", "EA", "EU", 14, 37, "IN80DJ"}, {"OE1", "OE", "EU", 15, 28, "JN78DF"},
        {"HB9", "HB", "EU", 14, 28, "JN46LX"}, {"S51", "S5", "EU", 15, 28, "JN76HB"},
        {"9A2", "9A", "EU", 15, 28, "JN75WT"}, {"OK1", "OK", "EU", 15, 28, "JO70FC"},
        {"SP9", "SP", "EU", 15, 28, "KO02LA"}, {"YO3", "YO", "EU", 20, 28, "KN34BK"},
        {"SV1", "SV", "EU", 20, 28, "KM18UA"}, {"UA3", "UA", "EU", 16, 29, "KO85UR"},
        {"W1", "K", "NA", 5, 8, "FN42IJ"},     {"K6", "K", "NA", 3, 6, "CM97AO"},
        {"JA1", "JA", "AS", 25, 45, "PM95UQ"}, {"VK2", "VK", "OC", 30, 59, "QF56OD"},
        {"PY2", "PY", "SA", 11, 15, "GG66QJ"}, {"ZS6", "ZS", "AF", 38, 57, "KG44DA"},
    };
    for (const auto& b : builtIn) {
        ref.prefixes.push_back({b.p, b.country, b.cont, b.cq, b.itu});
        ref.countryHome.emplace(b.country, centreOf(b.loc));
    }
}

void fallbackBands(Reference& ref)
{
    ref.bands = {{" 80 m", 3.7, 3500, 3800, 100, "SSB"},        {" 40 m", 7.1, 7000, 7200, 100, "SSB"},
                 {" 20 m", 14.2, 14000, 14350, 100, "SSB"},     {" 15 m", 21.3, 21000, 21450, 100, "SSB"},
                 {" 10 m", 28.5, 28000, 29700, 100, "SSB"},     {"  6 m", 50.15, 50000, 52000, 10, "SSB"},
                 {"  2 m", 144.3, 144000, 146000, 10, "SSB"},   {" 70cm", 432.2, 430000, 440000, 10, "SSB"},
                 {" 23cm", 1296.2, 1240000, 1300000, 10, "SSB"}};
}

Reference readReference(Conn& db)
{
    Reference ref;
    {
        Stmt s(db, R"(SELECT "Country", "Locator" FROM "Country" ORDER BY rowid)");
        while (s.step())
            if (const std::string loc = s.text(1); validLocator(loc)) ref.countryHome.emplace(s.text(0), centreOf(loc));
    }
    {
        Stmt s(db,
               R"(SELECT "Prefisso", "Country", "Zona CQ", "Zona ITU", "Continente" FROM "Prefissi" ORDER BY rowid)");
        while (s.step()) {
            Prefix p{s.text(0), s.text(1), s.text(4), s.integer(2), s.integer(3)};
            std::transform(p.prefisso.begin(), p.prefisso.end(), p.prefisso.begin(),
                           [](unsigned char c) { return char(std::toupper(c)); });
            // Only prefixes that a call built on them gives back.
            const bool clean =
                std::all_of(p.prefisso.begin(), p.prefisso.end(), [](unsigned char c) { return std::isalnum(c); });
            if (clean && !p.prefisso.empty() && callPrefix(p.prefisso + "AA") == p.prefisso)
                ref.prefixes.push_back(std::move(p));
        }
    }
    if (ref.prefixes.empty()) fallbackPrefixes(ref);
    {
        Stmt s(db, R"(SELECT "Country", "Provincia" FROM "Provincie" ORDER BY rowid)");
        while (s.step()) ref.provinces[s.text(0)].push_back(s.text(1));
    }
    {
        Stmt s(
            db,
            R"(SELECT "Banda", "Frequenza", "FrequenzaI", "FrequenzaF", "Potenza", "Modo" FROM "UserRTX" ORDER BY "Frequenza")");
        while (s.step()) {
            Band b{s.rawText(0), s.real(1), s.real(2), s.real(3), s.real(4), s.text(5)};
            if (b.name.empty() || b.mhz <= 0) continue;
            if (b.hiKhz <= b.loKhz) b.loKhz = b.hiKhz = b.mhz * 1000;
            if (b.power <= 0) b.power = b.vhf() ? 10 : 100;
            ref.bands.push_back(std::move(b));
        }
    }
    if (ref.bands.empty()) fallbackBands(ref);
    {
        Stmt s(db, R"(SELECT "Modo" FROM "Modi" ORDER BY "Codice")");
        while (s.step())
            if (auto m = s.text(0); !m.empty()) ref.modes.push_back(m);
    }
    if (ref.modes.empty()) ref.modes = {"SSB", "CW", "FM", "RTTY", "FT8"};
    {
        Stmt s(db, R"(SELECT "Propagazione" FROM "Propagazione" ORDER BY "Codice")");
        while (s.step())
            if (auto p = s.text(0); !p.empty()) ref.propagations.push_back(p);
    }

    // The station: its locator and country from the User row when it has them.
    std::string stationLoc = kDefaultStationLocator, stationCountry;
    {
        Stmt s(db, R"(SELECT "Call", "Locator" FROM "User" ORDER BY rowid LIMIT 1)");
        if (s.step()) {
            if (validLocator(s.text(1))) stationLoc = s.text(1);
            const std::string key = callPrefix(s.text(0));
            for (const auto& p : ref.prefixes)
                if (!key.empty() && p.prefisso == key) stationCountry = p.country;
        }
    }
    ref.station = centreOf(stationLoc);
    if (stationCountry.empty()) stationCountry = "I";  // an Italian station unless the User row says otherwise
    for (std::size_t i = 0; i < ref.prefixes.size(); ++i) {
        if (ref.prefixes[i].continente == "EU") ref.europe.push_back(i);
        if (ref.prefixes[i].country == stationCountry) ref.local.push_back(i);
    }
    if (ref.europe.empty())
        for (std::size_t i = 0; i < ref.prefixes.size(); ++i) ref.europe.push_back(i);
    if (ref.local.empty()) ref.local = ref.europe;
    return ref;
}

// ---- Stations -------------------------------------------------------------

const std::vector<std::string> kNames = {"Mario",  "Luigi",   "Giuseppe", "Franco",  "Paolo", "Marco",
                                         "Andrea", "Roberto", "Stefano",  "Giorgio", "Hans",  "Peter",
                                         "John",   "Jean",    "Carlos",   "Ivan",    "Bob",   "Tom",
                                         "Pierre", "Klaus",   "Jan",      "Milan",   "Kenji", "Jose"};
const std::vector<std::string> kTowns = {"Milano", "Bergamo", "Como",    "Varese",  "Pavia", "Lecco",
                                         "Novara", "Torino",  "Brescia", "Cremona", "Lodi",  "Monza",
                                         "Biella", "Aosta",   "Lugano",  "Piacenza"};
const std::vector<std::string> kTags = {"[IOTA/EU-001/Elba]", "[IOTA/EU-025/Sicilia]", "[IOTA/EU-024/Sardegna]",
                                        "[IOTA EU-005]",      "[DIPLOMA/I1/Roma]",     "[SOTA/I/LO-001]"};

struct Station {
    std::string call, qra, qth, provincia, manager, locator;
    const Prefix* pfx = nullptr;
    int qrb = 0;
    bool near = false;  // close enough to be worked on VHF/UHF
};

class StationMaker {
public:
    StationMaker(const Reference& ref, Rng& rng) : ref_(ref), rng_(rng) {}

    Station make(int suffixLetters)
    {
        const bool local = rng_.chance(kLocalShare);
        const std::size_t idx = local              ? rng_.pick(ref_.local)
                                : rng_.chance(0.5) ? rng_.pick(ref_.europe)
                                                   : rng_.below(ref_.prefixes.size());
        Station s;
        s.pfx = &ref_.prefixes[idx];
        s.call = s.pfx->prefisso;
        for (int i = 0; i < suffixLetters; ++i) s.call += char('A' + rng_.below(26));

        LatLon home;
        if (local) home = jitter(rng_, ref_.station, 1.5, 2.5);
        else if (auto it = ref_.countryHome.find(s.pfx->country); it != ref_.countryHome.end())
            home = jitter(rng_, it->second, 2, 3);
        else if (s.pfx->continente == "EU") home = {rng_.within(36, 60), rng_.within(-10, 30)};
        else home = {rng_.within(-55, 70), rng_.within(-180, 180)};
        s.locator = locatorOf(home);
        s.qrb = distanceKm(ref_.station, centreOf(s.locator));
        if (s.qrb == 0) s.qrb = 1;
        s.near = s.qrb < 1500;

        if (rng_.chance(0.85)) s.qra = rng_.pick(kNames);
        if (local && rng_.chance(0.8)) s.qth = rng_.pick(kTowns);
        if (auto it = ref_.provinces.find(s.pfx->country); it != ref_.provinces.end() && rng_.chance(0.8))
            s.provincia = rng_.pick(it->second);
        if (s.pfx->continente != "EU" && rng_.chance(0.08))
            s.manager = ref_.prefixes[rng_.pick(ref_.europe)].prefisso + "QSL";
        return s;
    }

private:
    const Reference& ref_;
    Rng& rng_;
};

// ---- Dates ----------------------------------------------------------------

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
long long daysFromCivil(int y, int m, int d)
{
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = int(y - era * 400);
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// t: seconds since 1970, not negative; out: 20 chars with the terminator.
void formatTime(long long t, char* out)
{
    const long long z = t / 86400 + 719468;
    const int secs = int(t % 86400);
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = int(z - era * 146097);
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    const int d = doy - (153 * mp + 2) / 5 + 1;
    const int m = mp + (mp < 10 ? 3 : -9);
    const long long y = yoe + era * 400 + (m <= 2);
    auto put = [&](int pos, int v, int width) {
        for (int k = width - 1; k >= 0; --k, v /= 10) out[pos + k] = char('0' + v % 10);
    };
    std::memcpy(out, "0000-00-00 00:00:00", 20);
    put(0, int(y), 4);
    put(5, m, 2);
    put(8, d, 2);
    put(11, secs / 3600, 2);
    put(14, secs / 60 % 60, 2);
    put(17, secs % 60, 2);
}

bool isDigitalMode(const std::string& m)
{
    return m == "CW" || m == "RTTY" || m == "PSK31" || m == "FT8" || m == "FT4" || m == "JT65" || m == "MSK144" ||
           m == "DIG";
}

}  // namespace

Result generate(const std::string& starter, const std::string& output, long long n, std::uint64_t seed, Shape shape)
{
    const auto started = std::chrono::steady_clock::now();
    namespace fs = std::filesystem;
    fs::copy_file(starter, output, fs::copy_options::overwrite_existing);

    Conn db(output);
    db.exec(
        "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-262144; PRAGMA temp_store=MEMORY; PRAGMA "
        "threads=4");
    const Reference ref = readReference(db);
    Rng rng(seed);

    // Bands a station can be worked on: far stations on HF only.
    Weighted allBands, hfBands;
    for (const auto& b : ref.bands) {
        const double w = b.mhz < 50 ? 1.0 : b.mhz < 500 ? 1.5 : b.mhz < 2000 ? 0.5 : 0.15;
        allBands.add(w);
        hfBands.add(b.vhf() ? 0 : w);
    }
    Weighted modeWeights;
    for (std::size_t i = 0; i < ref.modes.size(); ++i) modeWeights.add(1.0 / double(i + 1));

    // Sparse: the hot squares around the station's own, and the one or two
    // bands of each other square.
    std::vector<std::string> hotSquares;
    std::size_t sixMetres = ref.bands.size();
    if (shape == Shape::Sparse) {
        const std::string own = locatorOf(ref.station).substr(0, 4);
        const int dl[][2] = {{0, 0}, {0, -1}, {1, 0}, {-1, 0}, {0, 1}, {1, -1}};
        for (const auto& d : dl) {
            std::string sq = own;
            sq[2] = char(std::clamp(sq[2] + d[0], int('0'), int('9')));
            sq[3] = char(std::clamp(sq[3] + d[1], int('0'), int('9')));
            hotSquares.push_back(sq);
        }
        for (std::size_t b = 0; b < ref.bands.size(); ++b)
            if (ref.bands[b].mhz >= 50 && ref.bands[b].mhz < 54) sixMetres = b;
    }
    auto squareBands = [&ref](const std::string& locator, bool near) {
        std::uint64_t h = 1469598103934665603ULL;
        for (std::size_t k = 0; k < 4 && k < locator.size(); ++k)
            h = (h ^ std::uint64_t(locator[k])) * 1099511628211ULL;
        std::vector<std::size_t> usable;
        for (std::size_t b = 0; b < ref.bands.size(); ++b)
            if (near || !ref.bands[b].vhf()) usable.push_back(b);
        return std::make_pair(usable[h % usable.size()], usable[(h >> 20) % usable.size()]);
    };

    StationMaker maker(ref, rng);
    std::vector<Station> frequent;
    frequent.reserve(kFrequentStations);
    std::set<std::string> calls;
    for (int tries = 0; int(frequent.size()) < kFrequentStations && tries < kFrequentStations * 4; ++tries) {
        const double u = rng.unit();
        Station s = maker.make(u < 0.05 ? 1 : u < 0.4 ? 2 : 3);
        if (calls.insert(s.call).second) frequent.push_back(std::move(s));
    }

    // Twenty years, strictly increasing times: (DataQso, Call, Banda) never repeats.
    const long long begin = daysFromCivil(2005, 1, 1) * 86400;
    const long long span = (daysFromCivil(2025, 1, 1) - daysFromCivil(2005, 1, 1)) * 86400;
    const long long maxGap = std::max(1LL, 2 * span / std::max(1LL, n) - 1);

    db.exec("BEGIN");
    // Building Log's indexes once at the end is much faster than keeping them
    // up to date row by row.
    std::vector<std::string> indexes;
    {
        std::vector<std::string> names;
        Stmt s(
            db,
            R"(SELECT "name", "sql" FROM sqlite_master WHERE "type" = 'index' AND "tbl_name" = 'Log' AND "sql" IS NOT NULL)");
        while (s.step()) {
            names.push_back(s.rawText(0));
            indexes.push_back(s.rawText(1));
        }
        for (const auto& name : names) db.exec(("DROP INDEX " + quoted(name)).c_str());
    }
    Stmt ins(db, R"(INSERT INTO "Log" ("DataQso", "Call", "Manager", "Qra", "Qth", "Prefisso", "Zona CQ", "Zona ITU",
        "Continente", "Country", "Provincia", "Locator", "Qrb", "Banda", "Frequenza", "Potenza", "Modo", "Propagazione",
        "QrkDato", "QrkRicevuto", "QslDaInviare", "QslRicevuta", "QslInviata", "Note")
        VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24))");

    static const char* const phoneRst[] = {"59", "59", "57", "55", "58"};
    static const char* const cwRst[] = {"599", "599", "579", "589", "559"};
    static const std::string none;
    long long t = begin;
    Station tail;
    for (long long i = 0; i < n; ++i) {
        t += 1 + (long long)rng.below(std::size_t(maxGap));
        char date[20];
        formatTime(t, date);

        const Station* st;
        if (rng.chance(kFrequentShare) && !frequent.empty()) {
            const double u = rng.unit();
            st = &frequent[std::size_t(double(frequent.size()) * std::pow(u, 1.3))];  // some far more often than others
        } else {
            tail = maker.make(3);
            st = &tail;
        }
        std::size_t bandIndex = (st->near || hfBands.empty() ? allBands : hfBands).draw(rng);
        if (shape == Shape::Sparse) {
            if (rng.chance(kHotShare)) {
                // A local station in one of the hot squares, on any band but
                // 6 m for the second square.
                tail = maker.make(3);
                const std::size_t hot = rng.below(hotSquares.size());
                tail.locator = hotSquares[hot] + tail.locator.substr(4);
                tail.qrb = std::max(1, distanceKm(ref.station, centreOf(tail.locator)));
                tail.near = true;
                st = &tail;
                do bandIndex = allBands.draw(rng);
                while (hot == 1 && bandIndex == sixMetres);
            } else {
                const auto [one, two] = squareBands(st->locator, st->near);
                bandIndex = rng.chance(0.7) ? one : two;
                if (st->locator.compare(0, 4, hotSquares[1]) == 0)
                    while (bandIndex == sixMetres) bandIndex = allBands.draw(rng);
            }
        }
        const Band& band = ref.bands[bandIndex];
        const std::string& mode = !band.mode.empty() && rng.chance(0.55) ? band.mode : ref.modes[modeWeights.draw(rng)];
        const bool digital = isDigitalMode(mode);
        const double khz = std::round(rng.within(band.loKhz, band.hiKhz));
        const bool withLocator = shape == Shape::Sparse || rng.chance(band.vhf() ? 0.92 : 0.15);
        std::string propagation;
        if (band.vhf() && !ref.propagations.empty() && rng.chance(0.08)) propagation = rng.pick(ref.propagations);

        const char* note = nullptr;
        if (band.vhf() && band.mhz < 200 && rng.chance(0.03)) note = "[E.S.]";
        else if (rng.chance(0.02)) note = kTags[rng.below(kTags.size())].c_str();

        // Older QSOs are more often confirmed; cards still due pile up at the end.
        const double age = double(i) / double(n);
        const bool received = rng.chance(age < 0.85 ? 0.37 : 0.15);
        const bool sent = rng.chance(received ? 0.9 : age < 0.9 ? 0.5 : 0.1);
        const bool due = !sent && (received || age > 0.95) && rng.chance(0.7);

        ins.bind(1, date);
        ins.bind(2, st->call);
        ins.bind(3, st->manager);
        ins.bind(4, st->qra);
        ins.bind(5, st->qth);
        ins.bind(6, st->pfx->prefisso);
        ins.bind(7, (long long)st->pfx->cq);
        ins.bind(8, (long long)st->pfx->itu);
        ins.bind(9, st->pfx->continente);
        ins.bind(10, st->pfx->country);
        ins.bind(11, st->provincia);
        ins.bind(12, withLocator ? st->locator : none);
        ins.bind(13, withLocator ? (long long)st->qrb : 0LL);
        ins.bind(14, band.name);
        ins.bind(15, khz / 1000);
        ins.bind(16, band.power);
        ins.bind(17, mode);
        ins.bind(18, propagation);
        ins.bind(19, digital ? cwRst[rng.below(5)] : phoneRst[rng.below(5)]);
        ins.bind(20, digital ? cwRst[rng.below(5)] : phoneRst[rng.below(5)]);
        ins.bind(21, due ? -1LL : 0LL);
        ins.bind(22, received ? -1LL : 0LL);
        ins.bind(23, sent ? -1LL : 0LL);
        if (note) ins.bind(24, note);
        else ins.bind(24, none);
        ins.step();
        ins.reset();
    }
    for (const auto& sql : indexes) db.exec(sql.c_str());
    db.exec("COMMIT");

    return {n, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count()};
}

Shape benchShape()
{
    const char* s = std::getenv("VESK_BENCH_SHAPE");
    return s && std::string(s) == "sparse" ? Shape::Sparse : Shape::Dense;
}

std::string benchLog(const std::string& starter, const std::string& tag, bool& generated)
{
    generated = false;
    if (const char* p = std::getenv("VESK_BENCH_DB"); p && *p) return p;
    const char* n = std::getenv("VESK_BENCH_N");
    const std::string path =
        (std::filesystem::temp_directory_path() / (tag + "-" + std::to_string(getpid()) + ".mdb")).string();
    const auto r = generate(starter, path, n && *n ? std::atoll(n) : 1000000, 1, benchShape());
    std::printf("Generated %lld QSOs into %s in %.1f s\n", r.count, path.c_str(), r.seconds);
    generated = true;
    return path;
}

}  // namespace vesk::genlog
