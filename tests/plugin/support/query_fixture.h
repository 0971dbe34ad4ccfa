// A plug-in object under test with its root, a scripted server and the recording library.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/win_api.h"
#include "tests/plugin/support/plugin_harness.h"

// Which peer the server settings point at.
enum class PEER { kScripted, kRefusing, kSilent };

class QueryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    m_root.PointAtServer(m_server.Port());
    m_plugin = NewPlugIn("test");
    ASSERT_NE(m_plugin, nullptr);
    m_pPlug = AsFaultRecord(m_plugin);
    m_pPlug->m_hUILib = m_ui.NewHandle();
    m_pPlug->m_hParentWnd = TestParentWnd();
  }

  // A hook a test left behind must not run at the plug-in's CloseDialog.
  void TearDown() override { m_ui.Record().pfnOnCall = nullptr; }

  // Points the settings at a peer that refuses (407) or never answers (408, after 1 s).
  void UsePeer(PEER peer) {
    if (peer == PEER::kScripted) return;
    m_pBarePort = std::make_unique<CBarePort>(peer == PEER::kSilent);
    m_root.PointAtServer(m_pBarePort->Port(), peer == PEER::kSilent ? 1 : 10);
  }

  // The one call the library received; fails the test unless there was exactly one.
  const TESTUI_CALL& OnlyCall(const char* pszExport) {
    static const TESTUI_CALL none;
    EXPECT_EQ(ExportNames(m_ui.Calls()), std::vector<std::string>{pszExport});
    return m_ui.Calls().size() == 1 ? m_ui.Calls()[0] : none;
  }

  CPluginRoot m_root;
  CScriptedServer m_server;
  CRecordingUi m_ui;
  std::unique_ptr<CBarePort> m_pBarePort;
  PLUGIN_PTR m_plugin;
  CPlugFaultRecord* m_pPlug = nullptr;
};
