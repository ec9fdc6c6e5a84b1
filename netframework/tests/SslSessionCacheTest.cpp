#include <gtest/gtest.h>

#include "netframework/SslSessionCache.h"

namespace vl_test_SslSessionCacheTest {

using Zolva::NetFramework::CSslSessionCache;

TEST(SslSessionCache, FiveProcessWideCachesStartEmpty) {
  EXPECT_EQ(nullptr, CSslSessionCache::Instance(-1));
  EXPECT_EQ(nullptr, CSslSessionCache::Instance(CSslSessionCache::kInstanceCount));
  for (int i = 0; i < CSslSessionCache::kInstanceCount; ++i) {
    CSslSessionCache* cache = CSslSessionCache::Instance(i);
    ASSERT_NE(nullptr, cache);
    EXPECT_EQ(cache, CSslSessionCache::Instance(i));
    if (i > 0) {
      EXPECT_NE(CSslSessionCache::Instance(i - 1), cache);
    }
    EXPECT_EQ(0u, cache->Size());
    cache->Clear();
  }
}

} // namespace vl_test_SslSessionCacheTest
