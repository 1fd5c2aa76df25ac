#pragma once

#include <gmock/gmock.h>

// Expects `statement` to throw `type` with a message that contains `text`.
#define EXPECT_RAISES(statement, type, text) \
  EXPECT_THAT([&] { statement; }, ::testing::ThrowsMessage<type>(::testing::HasSubstr(text)))
