#pragma once

#include <gmock/gmock.h>

#include "crypto/error.h"

// Expects `statement` to throw an EScError with that code.
#define EXPECT_FAILS_WITH(statement, code)                                  \
  EXPECT_THAT([&] { statement; }, ::testing::Throws<::xelvantis::EScError>( \
                                      ::testing::Field(&::xelvantis::EScError::ErrorCode, code)))
