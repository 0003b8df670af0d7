#include "common/TextPool.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using gridmont::TextPool;

std::string textOf(int i) { return "text " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 300), 'x'); }

// Ids stay attached to their texts through reuse of released ids, growth
// past many blocks and packing, which moves every live text.
TEST(TextPool, IdsKeepTheirTextsThroughReleaseReuseAndPacking) {
    TextPool pool;
    std::map<TextPool::Id, std::string> live;
    for (int i = 0; i < 3000; ++i) live[pool.add(textOf(i))] = textOf(i);
    // Release two thirds: well past the point where dead bytes outweigh live ones.
    int n = 0;
    for (auto it = live.begin(); it != live.end();) {
        if (n++ % 3 != 0) {
            pool.release(it->first);
            it = live.erase(it);
        } else {
            ++it;
        }
    }
    const std::size_t afterRelease = pool.storageBytes();
    // Released ids are handed out again first.
    for (int i = 0; i < 500; ++i) {
        const TextPool::Id id = pool.add(textOf(i + 7));
        EXPECT_EQ(live.count(id), 0u);
        EXPECT_LT(id, 3000u);
        live[id] = textOf(i + 7);
    }
    EXPECT_EQ(pool.liveCount(), live.size());
    for (const auto& [id, text] : live) ASSERT_EQ(pool.at(id), text) << id;
    EXPECT_LE(pool.storageBytes(), afterRelease + 512 * 1024);
}

// Rewriting one text over and over does not grow the pool without bound.
TEST(TextPool, RewritingOneTextKeepsThePoolSmall) {
    TextPool pool;
    const TextPool::Id keep = pool.add("kept");
    TextPool::Id id = pool.add(std::string(1000, 'a'));
    for (int i = 0; i < 10000; ++i) {
        pool.release(id);
        id = pool.add(std::string(1000, static_cast<char>('a' + i % 26)));
    }
    EXPECT_EQ(pool.at(keep), "kept");
    EXPECT_EQ(pool.at(id), std::string(1000, static_cast<char>('a' + 9999 % 26)));
    EXPECT_LT(pool.storageBytes(), 1024u * 1024);
}

TEST(TextPool, EmptyAndLargeTexts) {
    TextPool pool;
    const TextPool::Id empty = pool.add("");
    const std::string big(5 << 20, 'b');  // larger than any block
    const TextPool::Id large = pool.add(big);
    const TextPool::Id small = pool.add("after");
    EXPECT_EQ(pool.at(empty), "");
    EXPECT_EQ(pool.at(large), big);
    EXPECT_EQ(pool.at(small), "after");
    EXPECT_EQ(pool.size(), 3u);
}

}  // namespace
