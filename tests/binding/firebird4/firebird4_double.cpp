/*
 * Stands between the binding and a Firebird 3 client library by handing out its own versions of a
 * few entry points and looking up other names in the real library. Some statements are rewritten
 * before they are prepared, and described octet columns appear as zoned times, INT128 or DECFLOAT
 * according to their length. On execute and fetch the descriptors turn back into octets for the
 * duration of the call. A substitute master interface converts bytes and text, while its status
 * objects still come from the real client. The zone switches are process-wide, and
 * AddFirebird4Double sets them again at each call.
 */
#include "binding/firebird4/firebird4_double.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

#include "binding/client/exchange/conversions.h"
#include "binding/client/library/gds.h"
#include "binding/client/library/interfaces.h"
#include "runtime/format/format.h"
#include "runtime/text/bytes.h"

namespace xelvantis::test {
namespace {

__extension__ using TInt128 = __int128;

// Offset zones are stored as minutes from UTC plus this number: -00:30 is 1409, +00:00 is 1439 and
// +01:00 is 1499.
constexpr int kUtcZoneId = 1439;
constexpr int kRegionOffset = 60;
constexpr int64_t kTicksPerMinute = 60 * kTicksPerSecond;

bool client_names_zones = true;

void* RealSymbol(const char* name) {
  static void* const library = dlopen("libfbclient.so.2", RTLD_LAZY);
  return dlsym(library, name);
}

const TGDS& Real() {
  static const TGDS& real = GDSList().Add(std::make_unique<TGDS>("behind the double", RealSymbol));
  return real;
}

// The status vector is a list of pairs, a kind and then its value, which a zero ends. Slot 2 of
// the setters is called through the signature written here, so both must agree with the status
// object of the real client.
void Fail(IStatus* status, const char* message) {
  constexpr ISC_STATUS kCode = 1, kText = 2, kPlainTextError = 335544382;
  const ISC_STATUS errors[] = {kCode, kPlainTextError, kText, reinterpret_cast<ISC_STATUS>(message),
                               0};
  using TSetErrors = void (*)(IStatus*, const ISC_STATUS*);
  reinterpret_cast<TSetErrors>(status->Call().setters[2])(status, errors);
}

// Works on one count of ticks, so that a shift across midnight carries into the date: 00:10
// shifted by -60 minutes is 23:10 of the day before. The total must not be negative, because the
// remainder is taken as the time of day.
ISC_TIMESTAMP Shifted(ISC_TIMESTAMP value, int minutes) {
  const int64_t ticks = int64_t{value.timestamp_date} * kTicksPerDay + value.timestamp_time +
                        minutes * kTicksPerMinute;
  return {static_cast<ISC_DATE>(ticks / kTicksPerDay), static_cast<ISC_TIME>(ticks % kTicksPerDay)};
}

void DecodeTimeStampTz(IUtil*, IStatus*, const ISC_TIMESTAMP_TZ* value, unsigned* year,
                       unsigned* month, unsigned* day, unsigned* hours, unsigned* minutes,
                       unsigned* seconds, unsigned* fractions, unsigned zone_size, char* zone) {
  // Offsets take the ids 0 to 2878, so a larger id is a region.
  const bool region = value->time_zone > 2 * kUtcZoneId;
  const int offset = region ? kRegionOffset : value->time_zone - kUtcZoneId;
  const TDateTimeFields at = DecodeTimeStampFields(Shifted(value->utc_timestamp, offset));
  std::tie(*year, *month, *day, *hours, *minutes, *seconds, *fractions) =
      std::tuple(at.Year, at.Month, at.Day, at.Hour, at.Minute, at.Second,
                 at.Fractions / kMicrosecondsPerTick);
  // The sign is written apart from the hours, since -30 / 60 is 0 and would lose it: -30 gives
  // "-00:30" and 345 gives "+05:45".
  const std::string name = region ? (client_names_zones ? kRegion : "GMT*")
                                  : Format("%s%.2d:%.2d", offset < 0 ? "-" : "+",
                                           std::abs(offset) / 60, std::abs(offset) % 60);
  // A name that is too long is cut to leave room for the terminator, so zone_size must be at least
  // 1.
  zone[name.copy(zone, zone_size - 1)] = '\0';
}

void DecodeTimeTz(IUtil* util, IStatus* status, const ISC_TIME_TZ* value, unsigned* hours,
                  unsigned* minutes, unsigned* seconds, unsigned* fractions, unsigned zone_size,
                  char* zone) {
  // The day is arbitrary, because the offset of a zone does not depend on the date here; year,
  // month and day all land in one variable that is dropped.
  const ISC_TIMESTAMP_TZ stamp = {{kClientDateDelta, value->utc_time}, value->time_zone, 0};
  unsigned date = 0;
  DecodeTimeStampTz(util, status, &stamp, &date, &date, &date, hours, minutes, seconds, fractions,
                    zone_size, zone);
}

void EncodeTimeStampTz(IUtil*, IStatus* status, ISC_TIMESTAMP_TZ* value, unsigned year,
                       unsigned month, unsigned day, unsigned hours, unsigned minutes,
                       unsigned seconds, unsigned fractions, const char* zone) {
  const std::string name = zone;
  int offset = kRegionOffset;
  // In "+05:45" the first stoi stops at the colon and yields 5, the second starts at index 4 and
  // yields 45, which makes 345 minutes. The sign is applied to the sum, so "-00:30" is -30.
  if (name.size() == 6 && (name[0] == '+' || name[0] == '-')) {
    offset =
        (name[0] == '-' ? -1 : 1) * (std::stoi(name.substr(1)) * 60 + std::stoi(name.substr(4)));
  } else if (name != kRegion) {
    // The value stays untouched on this path; the caller learns of the failure from the status
    // alone.
    return Fail(status, "Invalid time zone region");
  }
  const ISC_TIMESTAMP local = {
      EncodeDate(
          EncodeDate(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day))),
      ((hours * 60 + minutes) * 60 + seconds) * kTicksPerSecond + fractions};
  // The fields are local time, so the offset is taken away to reach UTC, the reverse of what
  // decoding does.
  value->utc_timestamp = Shifted(local, -offset);
  value->time_zone = static_cast<uint16_t>(name == kRegion ? kRegionId : kUtcZoneId + offset);
}

void EncodeTimeTz(IUtil* util, IStatus* status, ISC_TIME_TZ* value, unsigned hours,
                  unsigned minutes, unsigned seconds, unsigned fractions, const char* zone) {
  // Zeroed first, because it is copied to the value even when the zone is refused. Only the time
  // of day is kept: 00:10 in the region becomes 23:10 UTC, and the change of day is lost on
  // purpose.
  ISC_TIMESTAMP_TZ stamp{};
  EncodeTimeStampTz(util, status, &stamp, 2020, 1, 1, hours, minutes, seconds, fractions, zone);
  *value = {stamp.utc_timestamp.timestamp_time, stamp.time_zone, 0};
}

// A DECFLOAT is the position of its text in this list.
std::vector<std::string> decimal_texts;

// The first eight bytes of either DECFLOAT size hold the position; one that was never handed out
// makes at() throw.
void DecFloatToString(IDecFloat*, IStatus*, const void* value, unsigned size, char* text) {
  text[decimal_texts.at(*static_cast<const uint64_t*>(value)).copy(text, size - 1)] = '\0';
}

void DecFloatFromString(IDecFloat*, IStatus* status, const char* text, void* value) {
  // Checks the characters but not their order; words such as "Infinity" are refused too.
  if (std::string_view(text).find_first_not_of("+-.0123456789Ee") != std::string_view::npos) {
    return Fail(status, "Decimal float invalid operation");
  }
  *static_cast<uint64_t*>(value) = decimal_texts.size();
  // The position was taken before the text is appended, so it points at this entry. Entries are
  // not removed, which keeps positions in stored rows readable while the process runs.
  decimal_texts.emplace_back(text);
}

void Int128ToString(IInt128*, IStatus*, const void* value, int scale, unsigned size, char* text) {
  const TInt128 number = *static_cast<const TInt128*>(value);
  std::string digits;
  // Goes on past the last digit until one stands before the point: 5 at scale -2 collects "005"
  // and becomes "0.05", and 0 at scale 0 is "0". The sign is dropped digit by digit, as the lowest
  // INT128 has no positive counterpart.
  for (TInt128 rest = number; rest != 0 || std::ssize(digits) <= -scale; rest /= 10) {
    digits.insert(0, 1, static_cast<char>('0' + std::abs(static_cast<int>(rest % 10))));
  }
  if (scale < 0) digits.insert(digits.end() + scale, '.');
  text[((number < 0 ? "-" : "") + digits).copy(text, size - 1)] = '\0';
}

void Int128FromString(IInt128*, IStatus* status, int scale, const char* text, void* value) {
  std::string digits = text + (*text == '-' ? 1 : 0);
  const size_t point = std::min(digits.find('.'), digits.size());
  // Moves the point out by padding or cutting the decimals: "12.5" at scale -2 becomes "1250", and
  // "1.239" becomes "123" without rounding. Text without a point is padded from its end.
  digits.erase(point, 1).resize(point - scale, '0');
  // 38 digits fit into an INT128 whatever they are; the check comes before the sum, which could
  // overflow otherwise.
  if (digits.size() > 38) return Fail(status, "numeric value is out of range");
  TInt128 number = 0;
  for (const char digit : digits) number = number * 10 + (digit - '0');
  *static_cast<TInt128*>(value) = *text == '-' ? -number : number;
}

// The one object of an interface.
template <class Interface, class Methods>
Interface* Instance(const Methods& methods) {
  // Built by the first call for each pair of types; later calls get the same object and their
  // argument is ignored. Being static, the object needs no release.
  static const TInterfaceTable<Methods> table = {nullptr, TUtilMethods::kInt128Version, methods};
  static Interface object = {{nullptr, &table}};
  return &object;
}

IUtil* GetUtil(IMaster*) {
  TUtilMethods methods{};
  // Both sizes share one converter, since the bytes hold a position and not a number. The entries
  // left null in its table must not be called.
  methods.getDecFloat16 = methods.getDecFloat34 = [](IUtil*, IStatus*) {
    return Instance<IDecFloat>(
        TDecFloatMethods{nullptr, DecFloatToString, nullptr, DecFloatFromString});
  };
  methods.getInt128 = [](IUtil*, IStatus*) {
    return Instance<IInt128>(TInt128Methods{Int128ToString, Int128FromString});
  };
  methods.decodeTimeTz = DecodeTimeTz;
  methods.decodeTimeStampTz = DecodeTimeStampTz;
  methods.encodeTimeTz = EncodeTimeTz;
  methods.encodeTimeStampTz = EncodeTimeStampTz;
  return Instance<IUtil>(methods);
}

IMaster* GetMaster() {
  TMasterMethods methods{};
  // The status has to be a real one, because it also passes through functions of the real client.
  methods.getStatus = [](IMaster*) {
    IMaster* real = Real().fb_get_master_interface();
    return real->Call().getStatus(real);
  };
  methods.getUtilInterface = GetUtil;
  return Instance<IMaster>(methods);
}

// Firebird 3 cannot give the interface of a statement handle.
ISC_STATUS GetStatementInterface(ISC_STATUS*, IStatement** statement, TClientHandle*) {
  *statement = nullptr;
  // Reports success, so the null pointer is the only sign that there is no interface.
  return 0;
}

// ColumnLength is the length of the octet column that marks the type, and Size the bytes the
// caller is told to expect. No Size equals a ColumnLength, which Described relies on.
struct TNewType {
  int ColumnLength;
  int16_t SqlType;
  int16_t ExtendedSqlType;
  uint16_t Size;
  int16_t Scale = 0;
};

constexpr TNewType kNewTypes[] = {{21, kSqlTimeTZ, kSqlTimeTZEx, 8},
                                  {22, kSqlTimeStampTZ, kSqlTimeStampTZEx, 12},
                                  {23, kSqlInt128, kSqlInt128, 16, -2},
                                  {24, kSqlDec16, kSqlDec16, 8},
                                  {25, kSqlDec34, kSqlDec34, 16}};

// Set when the bind statement is prepared, and shared by all connections.
bool extended_zones = false;

// sqld can exceed sqln when an area is too small for the statement, so the smaller one bounds the
// entries. A null area has none.
std::span<XSQLVAR_V1> Entries(XSQLDA* area) {
  if (area == nullptr) return {};
  return {reinterpret_cast<XSQLVAR_V1*>(area + 1),
          static_cast<size_t>(std::min(area->sqln, area->sqld))};
}

// Shows the entries that stand for the newer types as those types.
ISC_STATUS Described(ISC_STATUS result, XSQLDA* area) {
  for (XSQLVAR_V1& entry : Entries(area)) {
    if ((entry.sqltype & ~kSqlNullable) != kSqlText || entry.sqlsubtype != kCharsetOctets) continue;
    for (const TNewType& type : kNewTypes) {
      // Once an entry is changed, its new length of 8, 12 or 16 matches no later row, so the loop
      // needs no break.
      if (entry.sqllen != type.ColumnLength) continue;
      entry.sqltype = (extended_zones ? type.ExtendedSqlType : type.SqlType) | kSqlNullable;
      entry.sqllen = type.Size;
      entry.sqlscale = type.Scale;
      entry.sqlsubtype = 0;
    }
  }
  return result;
}

template <auto TGDSEntryPoints::*kDescribe>
ISC_STATUS Describe(ISC_STATUS* status, TClientHandle* statement, uint16_t version, XSQLDA* area) {
  return Described((Real().*kDescribe)(status, statement, version, area), area);
}

// Shows the newer types of an area to Firebird 3 as octets, for as long as it lives.
class TAsOctets {
 public:
  explicit TAsOctets(XSQLDA* area)
      : entries_(Entries(area)), saved_(entries_.begin(), entries_.end()) {
    for (XSQLVAR_V1& entry : entries_) {
      // Relies on the codes of the newer types lying together just below the boolean. sqllen is
      // kept, so the octets are as long as the value.
      if (entry.sqltype < kSqlTimeStampTZEx || entry.sqltype >= kSqlFirebirdBoolean) continue;
      entry.sqltype = kSqlText | kSqlNullable;
      entry.sqlsubtype = kCharsetOctets;
      entry.sqlscale = 0;
    }
  }
  ~TAsOctets() { std::copy(saved_.begin(), saved_.end(), entries_.begin()); }

 private:
  // Must be declared before saved_, which is initialized from it.
  std::span<XSQLVAR_V1> entries_;
  std::vector<XSQLVAR_V1> saved_;
};

ISC_STATUS Fetch(ISC_STATUS* status, TClientHandle* statement, uint16_t version, XSQLDA* area) {
  const TAsOctets octets(area);
  return Real().isc_dsql_fetch(status, statement, version, area);
}

ISC_STATUS Execute2(ISC_STATUS* status, TClientHandle* transaction, TClientHandle* statement,
                    uint16_t version, XSQLDA* input, XSQLDA* output) {
  const TAsOctets input_octets(input);
  // Destroyed before input_octets, so even one area passed as both would end with its first types.
  const TAsOctets output_octets(output);
  return Real().isc_dsql_execute2(status, transaction, statement, version, input, output);
}

ISC_STATUS Execute(ISC_STATUS* status, TClientHandle* transaction, TClientHandle* statement,
                   uint16_t version, XSQLDA* input) {
  return Execute2(status, transaction, statement, version, input, nullptr);
}

// Scripts the replies to the statements that Firebird 3 does not know.
ISC_STATUS Prepare(ISC_STATUS* status, TClientHandle* transaction, TClientHandle* statement,
                   uint16_t length, const char* text, uint16_t dialect, XSQLDA* area) {
  // A length of zero means that the text ends at its terminator.
  std::string sql = length > 0 ? std::string(text, length) : text;
  if (sql == "SET BIND OF TIME ZONE TO EXTENDED") {
    extended_zones = true;
    // An empty block gives the real engine something it can prepare and execute.
    sql = "execute block as begin end";
  } else if (sql == "select * from RDB$TIME_ZONES") {
    sql = Format("select %d, cast('%s' as char(63)) from rdb$database", kRegionId, kRegion);
  } else if (sql.find("rdb$time_zone_util.transitions") != std::string::npos) {
    // Answers one row with the offset of 60 minutes if the first parameter is the region and the
    // other two are the same timestamp, and no row otherwise.
    sql = Format(
        "select 0, 0, 0, 0, %d from rdb$database where cast(? as varchar(63)) = '%s' "
        "and cast(? as timestamp) = cast(? as timestamp)",
        kRegionOffset, kRegion);
  }
  // Length zero goes along with the terminated copy, as the length of the caller's text no longer
  // fits a rewritten one.
  return Described(Real().isc_dsql_prepare(status, transaction, statement, uint16_t{0}, sql.c_str(),
                                           dialect, area),
                   area);
}

ISC_STATUS DatabaseInfo(ISC_STATUS* status, TClientHandle* database, int16_t item_count,
                        const uint8_t* items, int16_t size, uint8_t* reply) {
  const ISC_STATUS result =
      Real().isc_database_info(status, database, item_count, items, size, reply);
  const std::string_view text = AsText({reply, static_cast<size_t>(size)});
  for (const std::string_view version : {"-V3", "Firebird 3"}) {
    if (const size_t at = text.find(version); at != std::string_view::npos) {
      // Overwrites the last character of the first match, "-V3" to "-V4", so the lengths inside
      // the reply stay right.
      reply[at + version.size() - 1] = '4';
    }
  }
  return result;
}

void* Symbol(const char* name) {
  const auto address = [](auto* function) { return reinterpret_cast<void*>(function); };
  const std::map<std::string_view, void*> own = {
      {"fb_get_master_interface", address(GetMaster)},
      {"fb_get_statement_interface", address(GetStatementInterface)},
      {"isc_database_info", address(DatabaseInfo)},
      {"isc_dsql_prepare", address(Prepare)},
      {"isc_dsql_describe", address(Describe<&TGDS::isc_dsql_describe>)},
      {"isc_dsql_describe_bind", address(Describe<&TGDS::isc_dsql_describe_bind>)},
      {"isc_dsql_execute", address(Execute)},
      {"isc_dsql_execute2", address(Execute2)},
      {"isc_dsql_fetch", address(Fetch)},
  };
  return own.contains(name) ? own.at(name) : RealSymbol(name);
}

}  // namespace

std::string AddFirebird4Double(bool names_zones) {
  // Applies even if the double already exists, so the latest call decides how both names behave.
  client_names_zones = names_zones;
  extended_zones = false;
  const std::string name = names_zones ? "firebird 4" : "firebird 4 without zones";
  if (GDSList().FindGDS(name) == nullptr) GDSList().Add(std::make_unique<TGDS>(name, Symbol));
  return name;
}

}  // namespace xelvantis::test
