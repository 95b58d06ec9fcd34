#pragma once
// One leaderboard row as the server lists it.
#include <string>

#include "engine/core/Ref.h"

class score : public engine::Ref {
 public:
  static engine::Ptr<score> create() { return engine::make<score>(); }

  std::string name;
  std::string city;
  std::string cont;  // the country
  std::string pid;
  float scr = 0;
};
