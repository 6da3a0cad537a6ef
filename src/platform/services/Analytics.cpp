// Analytics delivery. The outbox is a table of the preference database so that an event and the state
// change it reports survive or vanish together with the process; each event is its own committed row.
// Args are a JSON array: strings stay strings, ints are JSON integers, floats JSON decimals, so the
// three kinds come back apart when the outbox is read.
//
// The cap is kept at insert time, on the game's thread, so that it holds whether or not a sender runs.
// Rows only ever leave from the old end (acknowledged or dropped), so the ids kept form one run and
// "id <= newest - cap" drops exactly the surplus through the primary key, without counting rows. The
// insert, the drop and the counter are one savepoint: a savepoint rather than BEGIN, so that an event
// can also be added inside a larger transaction of the store.
#include "platform/services/Analytics.h"

#include <sqlite3.h>

#include <climits>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/services/PreferenceStore.h"

namespace bg {

namespace {

struct StatementGuard {
  sqlite3_stmt* stmt = nullptr;
  StatementGuard() = default;
  StatementGuard(const StatementGuard&) = delete;
  StatementGuard& operator=(const StatementGuard&) = delete;
  ~StatementGuard() { sqlite3_finalize(stmt); }
};

std::string dbError(sqlite3* db) { return sqlite3_errmsg(db); }

nlohmann::json argsToJson(const std::vector<AnalyticsArg>& args) {
  nlohmann::json out = nlohmann::json::array();
  for (const AnalyticsArg& a : args) {
    if (const auto* s = std::get_if<std::string>(&a))
      out.push_back(*s);
    else if (const auto* i = std::get_if<int>(&a))
      out.push_back(*i);
    else
      out.push_back(static_cast<double>(std::get<float>(a)));
  }
  return out;
}

}  // namespace

void Analytics::send(AnalyticsEvent e) {
  deliver(e);
  sent_.push_back(std::move(e));
}

OutboxAnalytics::OutboxAnalytics(PreferenceStore& store, std::int64_t cap)
    : db_(store.connection()), cap_(cap < 1 ? 1 : cap) {}

void OutboxAnalytics::deliver(const AnalyticsEvent& e) {
  // Invalid UTF-8 in a string arg is replaced rather than thrown on: the event is still worth keeping.
  std::string args = argsToJson(e.args).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  int rc = sqlite3_exec(db_, "SAVEPOINT outbox_add", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    StatementGuard st;
    rc = sqlite3_prepare_v2(db_,
                            "INSERT INTO analytics_outbox(event, args, created) "
                            "VALUES(?1, ?2, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))",
                            -1, &st.stmt, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_bind_text(st.stmt, 1, e.event.data(), static_cast<int>(e.event.size()), SQLITE_STATIC);
      sqlite3_bind_text(st.stmt, 2, args.data(), static_cast<int>(args.size()), SQLITE_STATIC);
      rc = sqlite3_step(st.stmt);
    }
  }
  if (rc == SQLITE_DONE) {
    const sqlite3_int64 newest = sqlite3_last_insert_rowid(db_);
    StatementGuard st;
    rc = sqlite3_prepare_v2(db_, "DELETE FROM analytics_outbox WHERE id <= ?1", -1, &st.stmt, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_bind_int64(st.stmt, 1, newest - cap_);
      rc = sqlite3_step(st.stmt);
    }
  }
  if (rc == SQLITE_DONE && sqlite3_changes(db_) > 0) {
    const int gone = sqlite3_changes(db_);
    StatementGuard st;
    rc = sqlite3_prepare_v2(db_,
                            "INSERT INTO analytics_state(name, value) VALUES('dropped', ?1) "
                            "ON CONFLICT(name) DO UPDATE SET value = value + excluded.value",
                            -1, &st.stmt, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_bind_int(st.stmt, 1, gone);
      rc = sqlite3_step(st.stmt);
    }
  }
  if (rc == SQLITE_DONE) rc = sqlite3_exec(db_, "RELEASE outbox_add", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    std::string why = dbError(db_);
    sqlite3_exec(db_, "ROLLBACK TO outbox_add; RELEASE outbox_add", nullptr, nullptr, nullptr);
    throw StoreError("Could not record the analytics event \"" + e.event + "\": " + why);
  }
  if (onRecorded_) onRecorded_();
}

std::int64_t OutboxAnalytics::dropped() const {
  StatementGuard st;
  int rc = sqlite3_prepare_v2(db_, "SELECT value FROM analytics_state WHERE name = 'dropped'", -1, &st.stmt,
                              nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(st.stmt);
  if (rc == SQLITE_ROW) return sqlite3_column_int64(st.stmt, 0);
  if (rc != SQLITE_DONE) throw StoreError("Could not read the analytics state: " + dbError(db_));
  return 0;
}

std::vector<AnalyticsEvent> OutboxAnalytics::outbox() const {
  StatementGuard st;
  int rc = sqlite3_prepare_v2(db_, "SELECT id, event, args FROM analytics_outbox ORDER BY id", -1,
                              &st.stmt, nullptr);
  std::vector<AnalyticsEvent> rows;
  while (rc == SQLITE_OK || rc == SQLITE_ROW) {
    if ((rc = sqlite3_step(st.stmt)) != SQLITE_ROW) break;
    AnalyticsEvent ev;
    if (const unsigned char* t = sqlite3_column_text(st.stmt, 1)) ev.event = reinterpret_cast<const char*>(t);
    const unsigned char* a = sqlite3_column_text(st.stmt, 2);
    nlohmann::json args = nlohmann::json::parse(a ? reinterpret_cast<const char*>(a) : "", nullptr, false);
    if (!args.is_array())
      throw StoreError("The analytics outbox row " + std::to_string(sqlite3_column_int64(st.stmt, 0)) +
                       " has unreadable args.");
    for (const nlohmann::json& v : args) {
      if (v.is_string())
        ev.args.emplace_back(v.get<std::string>());
      else if (v.is_number_integer() && !v.is_number_unsigned() && v.get<long long>() >= INT_MIN && v.get<long long>() <= INT_MAX)
        ev.args.emplace_back(static_cast<int>(v.get<long long>()));
      else if (v.is_number_unsigned() && v.get<unsigned long long>() <= INT_MAX)
        ev.args.emplace_back(static_cast<int>(v.get<unsigned long long>()));
      else if (v.is_number_float() && std::abs(v.get<double>()) <= std::numeric_limits<float>::max())
        ev.args.emplace_back(static_cast<float>(v.get<double>()));
      else if (v.is_null())  // JSON has no NaN or infinity; they were written as null
        ev.args.emplace_back(std::numeric_limits<float>::quiet_NaN());
      else
        throw StoreError("The analytics outbox row " + std::to_string(sqlite3_column_int64(st.stmt, 0)) +
                         " has an arg of an unknown kind.");
    }
    rows.push_back(std::move(ev));
  }
  if (rc != SQLITE_DONE) throw StoreError("Could not read the analytics outbox: " + dbError(db_));
  return rows;
}

}  // namespace bg
