// Names parameterised test cases after their `name` member.
#pragma once

#include <gtest/gtest.h>
#include <string>

namespace cdonline::testing {

struct CaseName {
  template <typename Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
    return info.param.name;
  }
};

}  // namespace cdonline::testing
