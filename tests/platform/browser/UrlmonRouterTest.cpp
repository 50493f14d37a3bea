/*
 * Checks that a router with no handler registered declines http URLs, with a response that is
 * neither served nor failed and has no body.
 */
#include <gtest/gtest.h>

#include "platform/browser/urlmon/UrlmonRouter.h"

namespace {

TEST(UrlmonRouter, WithoutARegisteredHandlerEveryUrlGoesToTheNetwork) {
  platform::browser::urlmon::UrlmonRouter router;
  for (const char* url : {"http://quillbook/INDEX.HTM", "http://example.org/"}) {
    const auto response = router.Route(url);
    EXPECT_FALSE(response.served) << url;
    EXPECT_FALSE(response.failed) << url;
    EXPECT_TRUE(response.body.empty()) << url;
  }
}

}  // namespace
