// Replies far larger than the pieces the server writes them in: whole and in order, and a client
// that goes away halfway costs the server nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <limits>

#include "support/loopback_socket.h"
#include "tests/frserver/server_fixture.h"
#include "standins/comtrade/comtrade_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kSamples = 60000;  // several pieces per channel, in both kinds

// One recording "G/long.cfg": analogue values of every length, some missing; digital steps.
void WriteLongRecording(const fs::path& data) {
  CComtradeRecording rec;
  rec.m_config.m_rates = {{10000, static_cast<int64_t>(kSamples)}};
  for (int c = 0; c < 3; ++c) {
    CAnalogChannel channel;
    channel.m_nIndex = c + 1;
    channel.m_strName = "I" + std::to_string(c + 1);
    // The scale factors are 0.001, 0.002 and 0.003, so the three channels print numbers of
    // different lengths.
    channel.m_dA = 0.001 * (c + 1);
    rec.m_config.m_analogs.push_back(channel);
    std::vector<double> values(kSamples);
    for (size_t s = 0; s < kSamples; ++s) {
      // Each value is a whole number within 30000 either way, times the channel's factor: sample 1
      // of channel 0 is round(29.99...) = 30, times 0.001 = 0.03. Adding c shifts the phase, so
      // rows that were swapped would not compare equal. Samples 0, 997, 1994 and so on up to 59820
      // are missing, 61 in each channel.
      values[s] = s % 997 == 0 ? std::numeric_limits<double>::quiet_NaN()
                               : std::round(30000 * std::sin(0.001 * s + c)) * channel.m_dA;
    }
    rec.m_analogValues.push_back(values);
  }
  for (int c = 0; c < 2; ++c) {
    CDigitalChannel channel;
    channel.m_nIndex = c + 1;
    channel.m_strName = "D" + std::to_string(c + 1);
    rec.m_config.m_digitals.push_back(channel);
    std::vector<uint8_t> states(kSamples);
    // The first channel changes state every 100 samples, the second every 150. At sample 100 they
    // read 1 and 0, at sample 150 both read 1, at sample 200 they read 0 and 1.
    for (size_t s = 0; s < kSamples; ++s) states[s] = (s / (100 + 50 * c)) % 2;
    rec.m_digitalValues.push_back(states);
  }
  rec.m_nSamples = kSamples;
  fs::create_directory(data / "G");
  std::string strError;
  ASSERT_TRUE(WriteComtrade(rec, data / "G" / "long", CWriteOptions(), strError)) << strError;
}

TEST(ServerLargeReply, EveryValueArrivesInOrderAcrossThePieces) {
  CTempFolder data;
  WriteLongRecording(data.Path());
  // The expected values are read back from the files and not taken from the generator, so whatever
  // writing and reading do to a number is not held against the server.
  const CComtradeRecording rec = ReadRecording(data.Path() / "G" / "long.cfg");
  CRunningServer server(data.Path());
  const CPosted analog = server.Post("getFileInfo", FileInfoRequest("G", "long.cfg", {"I3", "I1", "I2"}, 0));
  ASSERT_EQ(analog.Result(), 200u) << analog.strBody.substr(0, 200);
  EXPECT_GT(analog.strBody.size(), 1000000u);
  // Row r of the reply belongs to the r-th name requested, not to the r-th channel in the file:
  // I3, I1, I2 are the file's channels 2, 0, 1.
  const size_t kAnalogIndex[] = {2, 0, 1};
  for (Json::ArrayIndex r = 0; r < 3; ++r) {
    const Json::Value& row = analog.root["comDataList"][r];
    const std::vector<double>& values = rec.m_analogValues[kAnalogIndex[r]];
    ASSERT_EQ(row.size(), kSamples) << "row " << r;
    // Fatal assertions end the test at the first wrong value. A reply shifted by one sample would
    // otherwise report up to 180000 failures.
    for (Json::ArrayIndex s = 0; s < kSamples; ++s) {
      const std::string strText = row[s].asString();
      // Missing values are handled first because NaN never compares equal. The others must match
      // exactly, with no tolerance, so the text of a number has to carry enough digits to give
      // back the same double.
      if (std::isnan(values[s])) ASSERT_EQ(strText, "") << "row " << r << " sample " << s;
      else ASSERT_EQ(std::strtod(strText.c_str(), nullptr), values[s]) << "row " << r << " sample " << s;
    }
  }
  const CPosted digital = server.Post("getFileInfo", FileInfoRequest("G", "long.cfg", {"D2", "D1"}, 1));
  ASSERT_EQ(digital.Result(), 200u) << digital.strBody.substr(0, 200);
  for (Json::ArrayIndex r = 0; r < 2; ++r) {
    const Json::Value& row = digital.root["comDataList"][r];
    ASSERT_EQ(row.size(), kSamples);
    for (Json::ArrayIndex s = 0; s < kSamples; ++s) {
      // D2 was asked for before D1, so row 0 is channel 1 and row 1 is channel 0, which is 1 - r.
      ASSERT_EQ(row[s].asString(), rec.m_digitalValues[1 - r][s] ? "1" : "0") << "row " << r << " sample " << s;
    }
  }
}

TEST(ServerLargeReply, AClientThatLeavesHalfwayLeavesTheServerAnswering) {
  CTempFolder data;
  WriteLongRecording(data.Path());
  CRunningServer server(data.Path());
  const std::string strBody = FileInfoRequest("G", "long.cfg", {"I1", "I2", "I3"}, 0);
  for (int nClient = 0; nClient < 4; ++nClient) {
    const int fd = ConnectLoopback(server.Port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendAll(fd,
                        "POST /getFileInfo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                        "Content-Length: " +
                            std::to_string(strBody.size()) + "\r\n\r\n" + strBody));
    char szStart[4096];
    // Waiting for the first bytes makes sure the reply has begun before the client leaves. At most
    // 4096 bytes are taken of a reply with 180000 values, so nearly all of it is still to come
    // when the socket closes.
    EXPECT_GT(read(fd, szStart, sizeof szStart), 0);
    close(fd);
  }
  // The same request again must now be answered in full, down to the last sample of the third row.
  const CPosted posted = server.Post("getFileInfo", strBody);
  ASSERT_EQ(posted.Result(), 200u) << posted.strBody.substr(0, 200);
  EXPECT_EQ(posted.root["comDataList"][2].size(), kSamples);
}

TEST(ServerLargeReply, AnHttp10ClientGetsTheWholeReplyWithItsLength) {
  CTempFolder data;
  WriteLongRecording(data.Path());
  CRunningServer server(data.Path());
  const std::string strBody = FileInfoRequest("G", "long.cfg", {"I1"}, 0);
  // The same request through the ordinary client gives the body that the raw HTTP/1.0 reply is
  // compared with, byte for byte.
  const std::string strExpected = server.Post("getFileInfo", strBody).strBody;
  // HTTP/1.0 has no chunked transfer coding, so the server must state the length up front. An
  // HTTP/1.1 client gets the pieces as chunks.
  for (const char* szVersion : {"HTTP/1.0", "HTTP/1.1"}) {
    const int fd = ConnectLoopback(server.Port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendAll(fd, "POST /getFileInfo " + std::string(szVersion) +
                                "\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                "Content-Length: " +
                                std::to_string(strBody.size()) + "\r\n\r\n" + strBody));
    std::string strReply;
    char szBuffer[65536];
    // The loop ends only when the server closes the connection, which is why the request carries
    // "Connection: close". On a connection kept open it would go on waiting after the last byte.
    for (ssize_t nRead; (nRead = read(fd, szBuffer, sizeof szBuffer)) > 0;) strReply.append(szBuffer, nRead);
    close(fd);
    const size_t nHeadEnd = strReply.find("\r\n\r\n");
    ASSERT_NE(nHeadEnd, std::string::npos) << szVersion;
    const std::string strHead = strReply.substr(0, nHeadEnd);
    if (std::string(szVersion) == "HTTP/1.0") {
      EXPECT_EQ(strHead.find("chunked"), std::string::npos) << strHead;
      EXPECT_EQ(ContentLength(strHead), strExpected.size()) << strHead;
      // The 4 skips the "\r\n\r\n" that ends the head. Only this branch compares the body: in the
      // chunked reply the size lines still stand between the pieces.
      EXPECT_EQ(strReply.substr(nHeadEnd + 4), strExpected);
    } else {
      EXPECT_NE(strHead.find("Transfer-Encoding: chunked"), std::string::npos) << strHead;
    }
  }
}

}  // namespace
