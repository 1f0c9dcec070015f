#include <gtest/gtest.h>

#include "harness.h"

TEST(Smoke, NormalPass) {
  TTempDir D;
  D.Put("in.txt", "a 1 b\r\n");
  TRunResult R = RunNumtail(D.Dir, {.Stdin = "in.txt\n"});
  EXPECT_EQ(R.ExitStatus, 0);
  EXPECT_EQ(R.Stdout, kPrompt + kPassBegins);
  EXPECT_EQ(D.Get("output.txt"), "a b 1 \r\n");
}
