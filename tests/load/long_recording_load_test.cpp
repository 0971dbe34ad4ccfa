// A long recording in a host of little address space: one waveform query of 96 channels x
// 300,000 samples (a reply of about 237 MB) in a child process limited to 1.5 GB of address space,
// the room a 32-bit host may have, against a real HTTP server on 127.0.0.1.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/loopback_server.h"
#include "tests/support/temp_root.h"
#include "tests/support/waveform_reply.h"

namespace {

const int kChannels = 96;
const int kSamples = 300000;
const char kLimitMb[] = "1536";

TEST(LongRecordingLoad, WaveformQueryFitsAHostOfOneAndAHalfGigabytes) {
  auto pReply = std::make_shared<const std::string>(WaveformReply(kChannels, kSamples, 100));
  CLoopbackServer server([pReply](httplib::Server& svr) {
    svr.Post("/getFileInfo", [pReply](const httplib::Request&, httplib::Response& res) {
      res.set_content(pReply->data(), pReply->size(), "application/json");
    });
  });
  ASSERT_GT(server.Port(), 0);
  CTempRoot root;
  ASSERT_TRUE(root.WriteCfg("FaultRecordSet.ini",
                            "[General]\nIP=127.0.0.1\nPort=" + std::to_string(server.Port()) + "\nTimeout=120\n"));

  CChildProcess host;
  ASSERT_TRUE(host.Start({FR_LONG_RECORDING_CHILD, FR_PLUGIN_FILE, FR_TESTUI_FILE, kLimitMb, std::to_string(kChannels),
                          std::to_string(kSamples)},
                         {{"KXROOT", root.Path().string()}}));
  std::string strOutput = host.ReadAll();
  EXPECT_EQ(host.Wait(), 0) << strOutput;
}

}  // namespace
