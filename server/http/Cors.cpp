/*
 * Holds the allowed origins and matches a request's origin against them exactly, including case
 * and port.
 */
#include "server/http/Cors.h"

#include <algorithm>

namespace ornaly::http {

CorsPolicy::CorsPolicy(std::vector<std::string> origins) : origins_(std::move(origins)) {}

bool CorsPolicy::allows(std::string_view origin) const {
  return std::find(origins_.begin(), origins_.end(), origin) != origins_.end();
}

}  // namespace ornaly::http
