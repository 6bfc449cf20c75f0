// Random requests through the real link: every one answered and released
// exactly once, and the monitor still serving.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "link/RequestCodes.h"
#include "tests/support/Session.h"

namespace {
class RandomRequests : public MonitorSession {};
}  // namespace

TEST_F(RandomRequests, EveryRequestAnsweredOnceAndStillServing) {
    std::mt19937 rng(20261216);
    // Codes that open no dialog and start nothing, mixed with codes that are
    // not ours (including extremes); payloads are random bytes of random length.
    const int32_t direct[] = {LMCMD_NOP,        LMCMD_GETUSER,       LMCMD_ENABLECANCEL, LMCMD_GETCANCEL,
                              LMCMD_PRINTCOUNT, LMCMD_VIEWER_STATUS, LMCMD_VIEWER_CLOSED};
    std::vector<uint32_t> ids;
    std::vector<bool> known;
    for (int i = 0; i < 3000; ++i) {
        int32_t code;
        switch (rng() % 3) {
        case 0: code = direct[rng() % std::size(direct)]; break;
        case 1: code = static_cast<int32_t>(rng()); break;
        default: code = static_cast<int32_t>(22 + rng() % 233); break;  // 22..254
        }
        if (code == LMCMD_EXIT ||
            (code >= 1 && code <= 21 && std::find(std::begin(direct), std::end(direct), code) == std::end(direct)))
            code = 0;
        std::vector<uint8_t> request(4 + rng() % 2000);
        for (auto& b : request) b = static_cast<uint8_t>(rng());
        std::memcpy(request.data(), &code, 4);
        ids.push_back(spooler.SendBytes(request.data(), request.size()));
        known.push_back(std::find(std::begin(direct), std::end(direct), code) != std::end(direct));
        ASSERT_NE(ids.back(), 0u);
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        SpoolerAnswer a = spooler.Await(ids[i], 20000);
        ASSERT_TRUE(a.received) << i;
        EXPECT_EQ(a.responses, 1) << i;
        EXPECT_EQ(a.releases, 1) << i;
        if (!known[i]) {
            EXPECT_EQ(a.Handled(), 0) << i;
        }
    }
    SpoolerAnswer nop = spooler.CallCode(LMCMD_NOP);
    ASSERT_TRUE(nop.received);
    EXPECT_EQ(nop.Handled(), 1);
}
