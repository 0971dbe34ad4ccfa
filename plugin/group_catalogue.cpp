// Recorder group catalogue: the groups of device type 201 from the model database, into m_groupTable.
#include <cstdio>
#include <cstring>

#include "platform/kx_dboption.h"
#include "plugin/faultrecordplug.h"
#include "transport/utf8_cut.h"

namespace {

const int kMaxGroups = 64;

// Appends pszText to the statement, cut where the buffer ends.
void AppendText(char (&cmdbuf)[1256], const char* pszText) {
  strncat(cmdbuf, pszText, sizeof(cmdbuf) - 1 - strlen(cmdbuf));
}

// Writes into cmdbuf: select <columns joined by ","> from <table> <condition>.
void AssembleStatement(char (&cmdbuf)[1256], const char* const (&fieldCodes)[3], const char* pszTable) {
  memset(cmdbuf, 0, sizeof(cmdbuf));
  AppendText(cmdbuf, "select ");
  for (size_t i = 0; i < 3; ++i) {
    if (i > 0) AppendText(cmdbuf, ",");
    AppendText(cmdbuf, fieldCodes[i]);
  }
  AppendText(cmdbuf, " from ");
  AppendText(cmdbuf, pszTable);
  AppendText(cmdbuf, " where F1005_DEVTYPEID=201 and F1001_GROUPCODE<>'0' order by F1001_GROUPNO");
}

// Copies at most nMax bytes of pszCell into the zeroed field, cut before a UTF-8 character that
// does not fit whole; a null cell leaves it empty.
void CopyCell(char* pszField, size_t nMax, const char* pszCell) {
  if (pszCell == nullptr) return;
  memcpy(pszField, pszCell, Utf8PrefixLength(pszCell, nMax));
}

}  // namespace

void CPlugFaultRecord::BuildGroupCatalogue() {
  memset(&m_groupTable, 0, sizeof(m_groupTable));

  char cmdinfo[148];
  memset(cmdinfo, 0, sizeof(cmdinfo));
  snprintf(cmdinfo, sizeof(cmdinfo), "%s.dbo.%s", "KXMODEL", "TB1001_GROUP");
  char cmdbuf[1256];
  const char* const fieldCodes[3] = {"F1001_GROUPCODE", "F1001_GROUPDESC", "F1001_GROUPNO"};
  AssembleStatement(cmdbuf, fieldCodes, cmdinfo);

  CKX_DBOption dboption;
  // Rows beyond the catalogue's capacity are never read from the database.
  dboption.BeginSelectRcdSet(cmdbuf, 101, kMaxGroups);
  int nRows = dboption.GetRcdCount();
  if (nRows <= 0) {
    dboption.EndSelectRcdSet();
    return;
  }
  m_groupTable.count = nRows < kMaxGroups ? nRows : kMaxGroups;
  for (int i = 0; i < m_groupTable.count; ++i) {
    FR_GROUP& group = m_groupTable.groups[i];
    CopyCell(group.code, sizeof(group.code) - 1, dboption.GetColVal(i, 0, nullptr));
    CopyCell(group.desc, sizeof(group.desc) - 1, dboption.GetColVal(i, 1, nullptr));
    group.number = dboption.GetIntVal(i, 2);
  }
  dboption.EndSelectRcdSet();
}
