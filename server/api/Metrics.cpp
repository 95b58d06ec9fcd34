/*
 * Counts requests, refusals and answer times per route and writes them in the Prometheus text
 * format. The counters are split into stripes so that threads answering requests seldom write to
 * the same ones; recording only adds to atomics and takes no lock. Rendering pays for that by
 * adding up the stripes for each value it prints. The rank figures are formatted separately, from
 * a health record passed in.
 */
#include "server/api/Metrics.h"

#include "server/rank/ReadMostlyMutex.h"

#include <cstdio>

namespace ornaly::api {

// The counters lie stripe after stripe, with one entry per route in each. Their number is taken
// from names_, as the parameter has been moved from by then, so names_ must be declared before
// routes_.
Metrics::Metrics(std::vector<std::string> routes) : names_(std::move(routes)), routes_(kStripes * names_.size()) {}

std::size_t Metrics::threadStripe() { return rank::threadStripe(kStripes); }

// The field function must return a reference, since an atomic cannot be copied. The stripes are
// read one after another while other threads may be adding, so the total is not a snapshot of one
// moment.
template <class Field>
std::uint64_t Metrics::sum(std::size_t route, Field field) const {
  std::uint64_t total = 0;
  for (std::size_t stripe = 0; stripe < kStripes; ++stripe) total += field(routes_[stripe * names_.size() + route]).load();
  return total;
}

void Metrics::record(std::size_t route, int httpStatus, double seconds) {
  // An index past the known routes is ignored, as it would reach into another stripe or past the
  // end.
  if (route >= names_.size()) return;
  Route& r = counters(route);
  // A status whose class is not in kClasses is counted under the last one.
  std::size_t cls = kClasses.size() - 1;
  for (std::size_t i = 0; i < kClasses.size(); ++i) {
    if (kClasses[i] == httpStatus / 100) cls = i;
  }
  r.byClass[cls].fetch_add(1, std::memory_order_relaxed);
  // Finds the first bound that is not below the time, so a time equal to a bound belongs to that
  // bucket, as the le label requires. A time above them all lands in the extra bucket after the
  // last bound.
  std::size_t bucket = 0;
  while (bucket < kBuckets.size() && seconds > kBuckets[bucket]) ++bucket;
  r.buckets[bucket].fetch_add(1, std::memory_order_relaxed);
  r.count.fetch_add(1, std::memory_order_relaxed);
  // Kept as whole microseconds so that the sum can be an integer atomic: 0.25 s adds 250000, and
  // render() divides by 1e6 again.
  r.microseconds.fetch_add(static_cast<std::uint64_t>(seconds * 1e6), std::memory_order_relaxed);
}

// Separate from the status classes because a refusal can be answered with 200, such as a wrong
// password.
void Metrics::refused(std::size_t route) {
  if (route < names_.size()) counters(route).refusals.fetch_add(1, std::memory_order_relaxed);
}

std::string Metrics::render() const {
  std::string out;
  // Each line is cut to this size, newline included, and route names are written unescaped, so
  // they must be short and free of quotes and backslashes.
  char line[256];
  out += "# HELP ornaly_requests_refused_total Requests refused (error answers and refused logins), by route.\n";
  out += "# TYPE ornaly_requests_refused_total counter\n";
  for (std::size_t i = 0; i < names_.size(); ++i) {
    std::snprintf(line, sizeof line, "ornaly_requests_refused_total{route=\"%s\"} %llu\n", names_[i].c_str(),
                  static_cast<unsigned long long>(sum(i, [](const Route& r) -> auto& { return r.refusals; })));
    out += line;
  }
  out +=
      "# HELP ornaly_refusal_log_lines_held_total Refusal log lines held back (one per client per minute is "
      "written).\n";
  out += "# TYPE ornaly_refusal_log_lines_held_total counter\n";
  out += "ornaly_refusal_log_lines_held_total " + std::to_string(heldLines_.load()) + "\n";
  out += "# HELP ornaly_connections_refused_total Connections turned away at the connection caps, by reason.\n";
  out += "# TYPE ornaly_connections_refused_total counter\n";
  // The enum value is also the index of the counter. A new reason has to be added to this list to
  // be exported.
  for (auto [why, name] : {std::pair{ConnectionRefusal::full, "full"}, std::pair{ConnectionRefusal::client, "client"}}) {
    std::snprintf(line, sizeof line, "ornaly_connections_refused_total{reason=\"%s\"} %llu\n", name,
                  static_cast<unsigned long long>(connectionRefusals_[static_cast<std::size_t>(why)].load()));
    out += line;
  }
  out += "# HELP ornaly_requests_total Requests answered, by route and status class.\n";
  out += "# TYPE ornaly_requests_total counter\n";
  for (std::size_t i = 0; i < names_.size(); ++i) {
    for (std::size_t c = 0; c < kClasses.size(); ++c) {
      std::snprintf(line, sizeof line, "ornaly_requests_total{route=\"%s\",code=\"%dxx\"} %llu\n", names_[i].c_str(),
                    kClasses[c], static_cast<unsigned long long>(sum(i, [c](const Route& r) -> auto& { return r.byClass[c]; })));
      out += line;
    }
  }
  out += "# HELP ornaly_request_seconds Time from a complete request to its answer.\n";
  out += "# TYPE ornaly_request_seconds histogram\n";
  for (std::size_t i = 0; i < names_.size(); ++i) {
    // Each request is stored in one bucket only, while the format wants each bucket to include the
    // smaller ones: stored counts of 3, 2 and 1 are written as 3, 5 and 6. The running sum
    // restarts for each route.
    std::uint64_t cumulative = 0;
    for (std::size_t b = 0; b <= kBuckets.size(); ++b) {
      cumulative += sum(i, [b](const Route& r) -> auto& { return r.buckets[b]; });
      if (b < kBuckets.size()) {
        std::snprintf(line, sizeof line, "ornaly_request_seconds_bucket{route=\"%s\",le=\"%g\"} %llu\n",
                      names_[i].c_str(), kBuckets[b], static_cast<unsigned long long>(cumulative));
      } else {
        std::snprintf(line, sizeof line, "ornaly_request_seconds_bucket{route=\"%s\",le=\"+Inf\"} %llu\n",
                      names_[i].c_str(), static_cast<unsigned long long>(cumulative));
      }
      out += line;
    }
    std::snprintf(line, sizeof line, "ornaly_request_seconds_sum{route=\"%s\"} %.6f\n", names_[i].c_str(),
                  static_cast<double>(sum(i, [](const Route& r) -> auto& { return r.microseconds; })) / 1e6);
    out += line;
    std::snprintf(line, sizeof line, "ornaly_request_seconds_count{route=\"%s\"} %llu\n", names_[i].c_str(),
                  static_cast<unsigned long long>(sum(i, [](const Route& r) -> auto& { return r.count; })));
    out += line;
  }
  return out;
}

std::string renderRankHealth(const rank::RankHealth& health) {
  // Without shared ranks there is nothing to lag behind, so the metrics are left out altogether.
  if (!health.shared) return {};
  // Holds all the lines at once, and snprintf cuts what does not fit, so check the size when
  // adding a metric.
  char text[1024];
  std::snprintf(text, sizeof text,
                "# HELP ornaly_rank_stale 1 while this instance's ranks may lag the shared ones.\n"
                "# TYPE ornaly_rank_stale gauge\n"
                "ornaly_rank_stale{state=\"%s\"} %d\n"
                "# HELP ornaly_rank_lag_seconds Age of the last rank change when it was applied here.\n"
                "# TYPE ornaly_rank_lag_seconds gauge\n"
                "ornaly_rank_lag_seconds %.3f\n"
                "# HELP ornaly_rank_rebuilds_total Times this instance rebuilt its ranks from Redis.\n"
                "# TYPE ornaly_rank_rebuilds_total counter\n"
                "ornaly_rank_rebuilds_total %llu\n"
                "# HELP ornaly_rank_pending_writes Rank writes kept here until Redis takes them.\n"
                "# TYPE ornaly_rank_pending_writes gauge\n"
                "ornaly_rank_pending_writes %llu\n",
                health.state, health.stale ? 1 : 0, health.lagSeconds, static_cast<unsigned long long>(health.rebuilds),
                static_cast<unsigned long long>(health.pendingWrites));
  return text;
}

}  // namespace ornaly::api
