// The command line of frserver.
#include "standins/frserver/server_options.h"

#include "standins/frserver/fr_server.h"

#include <algorithm>

#include "standins/comtrade/text_codec.h"
#include "standins/comtrade/text_fields.h"

namespace {

// Turns the command line into a CServerOptions and an outcome: run, help, or invalid with the
// reason in strError. ParseServerOptions walks the arguments once, splits --name=value or takes
// the next argument as the value, asks TakesValue whether the name is known, and has ApplyOption
// check and store the value. What depends on several arguments, such as the default for waiting
// requests, is settled after the walk. A new option with a value needs an entry in both helpers
// and a line in ServerUsage.
bool ParseCount(const std::string& strText, int nMax, int& nValue) {
  return ParseInt(strText, nValue) && nValue >= 0 && nValue <= nMax;
}

// Most branches join the name with a check of its value, so a bad value falls through the chain to
// the last branch and is reported there. For example, --port 70000 is above 65535, matches no
// later name, and gives: invalid value "70000" for --port. Options stored before the failing one
// stay in place, so the caller should not use them after false.
bool ApplyOption(const std::string& strName, const std::string& strValue, CServerOptions& options,
                 std::string& strError) {
  int nValue = 0;
  // An empty folder name passes here and is caught by the check for a required --data after the
  // walk.
  if (strName == "--data") options.m_strDataDir = strValue;
  else if (strName == "--listen") options.m_strListen = strValue;
  else if (strName == "--port" && ParseCount(strValue, 65535, nValue)) options.m_nPort = nValue;
  else if (strName == "--threads" && ParseCount(strValue, 1024, nValue) && nValue > 0) options.m_nThreads = nValue;
  else if (strName == "--cache" && ParseCount(strValue, 1024, nValue)) options.m_settings.m_nCacheEntries = nValue;
  else if (strName == "--encoding" && IsKnownEncoding(strValue)) options.m_settings.m_strFileEncoding = strValue;
  else if (strName == "--index" && !strValue.empty()) options.m_index.strSqliteFile = strValue;
  else if (strName == "--index-postgresql" && !strValue.empty()) options.m_index.strPgConnection = strValue;
  else if (strName == "--index-settle" && ParseCount(strValue, 3600, nValue)) options.m_index.dSettleSeconds = nValue;
  else if (strName == "--max-waits" && ParseCount(strValue, 1024, nValue) && nValue > 0) {
    options.m_index.nMaxWaits = nValue;
  } else if (strName == "--request-encoding" && IsKnownEncoding(strValue)) {
    options.m_settings.m_strRequestEncoding = strValue;
  } else {
    strError = "invalid value \"" + strValue + "\" for " + strName;
    return false;
  }
  return true;
}

// Decides both whether the next argument is consumed and whether a name is known. A name listed
// here without a branch in ApplyOption would be reported as having an invalid value; a branch
// there without an entry here would not be reached.
bool TakesValue(const std::string& strName) {
  static const char* const kNames[] = {
      "--data",  "--listen",           "--port",         "--threads",  "--cache", "--encoding", "--request-encoding",
      "--index", "--index-postgresql", "--index-settle", "--max-waits"};
  for (const char* szName : kNames) {
    if (strName == szName) return true;
  }
  return false;
}

}  // namespace

OptionsOutcome ParseServerOptions(int argc, char** argv, CServerOptions& options, std::string& strError) {
  bool bNoIndex = false, bMaxWaitsGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string strArg = argv[i], strValue;
    // Ends the walk at once, so later arguments go unchecked, while a fault in an earlier one has
    // already been returned.
    if (strArg == "--help" || strArg == "-h") return OptionsOutcome::Help;
    // Compared before the split at the equals sign, so --no-index=1 does not match and ends as an
    // unknown option.
    if (strArg == "--no-index") {
      bNoIndex = true;
      continue;
    }
    // Splitting at the first equals sign lets the value hold more of them:
    // --index-postgresql=host=a gives the value host=a.
    const size_t nEquals = strArg.find('=');
    if (nEquals != std::string::npos) {
      strValue = strArg.substr(nEquals + 1);
      strArg.resize(nEquals);
    } else if (TakesValue(strArg)) {
      if (i + 1 >= argc) {
        strError = strArg + " needs a value";
        return OptionsOutcome::Invalid;
      }
      // Stepping i keeps the value from being read as an option itself. It is taken whatever it
      // looks like, even when it begins with dashes.
      strValue = argv[++i];
    }
    if (!TakesValue(strArg)) {
      strError = "unknown option \"" + strArg + "\"";
      return OptionsOutcome::Invalid;
    }
    if (!ApplyOption(strArg, strValue, options, strError)) return OptionsOutcome::Invalid;
    // Remembered so that a given limit is not replaced after the walk. The default has to wait
    // until then, because --threads may stand anywhere: 9 worker threads give 9 / 2 = 4 waits, and
    // a single one gives max(1, 0) = 1.
    bMaxWaitsGiven = bMaxWaitsGiven || strArg == "--max-waits";
  }
  options.m_bIndex = !bNoIndex;
  // Each waiting request holds a worker thread: half of them stay for the other requests.
  if (!bMaxWaitsGiven) options.m_index.nMaxWaits = std::max(1, WorkerThreads(options.m_nThreads) / 2);
  // Tested after the walk because --data may come at any place; --data= with nothing after it is
  // refused here too.
  if (options.m_strDataDir.empty()) {
    strError = "--data DIR is required";
    return OptionsOutcome::Invalid;
  }
  return OptionsOutcome::Run;
}

std::string ServerUsage() {
  // The literals join into one string, so each line needs its own line feed. Defaults and limits
  // quoted here are plain text: changing one does not change what the server does, and a changed
  // default or limit has to be carried over by hand.
  return "Usage: frserver --data DIR [options]\n"
         "Answers the requests below (POST /NAME, a JSON body, a JSON answer with \"result\") from\n"
         "COMTRADE recordings below DIR, one folder per recorder group.\n"
         "\n"
         "  getFileName_list  {\"groupName\":G}: the recordings of group G\n"
         "  getChannelInfo    {\"groupName\":G,\"fileName\":F}: the channels of recording F, their\n"
         "                    ranges, its start time and sample count\n"
         "  getFileInfo       {\"groupName\":G,\"fileName\":F,\"channeltype\":0|1,\"channelList\":[...]}:\n"
         "                    the samples of the named analogue (0) or digital (1) channels\n"
         "  getRecordInfo     {\"groupName\":G,\"fileName\":F}: the live viewer's own request: station,\n"
         "                    device, revision, line frequency, rate segments (or, without a usable\n"
         "                    rate, the time stamps as runs of equal steps), start and trigger times as\n"
         "                    written, time multiplier, and per channel its unit, phase, circuit,\n"
         "                    factors, ratios and normal state\n"
         "  findRecordings    {\"from\",\"to\",\"text\",\"groups\",\"limit\",\"after\"}: recordings of all\n"
         "                    groups from the index, newest first, at most 1000 a page\n"
         "  waitRecordings    {\"groupName\":G,\"since\":N,\"timeout\":S}: waits up to S (<= 30) seconds\n"
         "                    for recordings added, changed or removed in G since N\n"
         "\n"
         "  --data DIR               the data folder (required)\n"
         "  --listen ADDR            address to listen on (default 127.0.0.1)\n"
         "  --port N                 port (default 8000); 0 picks a free one\n"
         "  --encoding ENC           encoding of the texts in the recordings (default UTF-8)\n"
         "  --request-encoding ENC   encoding of channel names in requests (default UTF-8)\n"
         "  --threads N              worker threads (default: one per processor, at least 8)\n"
         "  --cache N                recordings kept in memory (default 4; 0 keeps none)\n"
         "  --index FILE             the index's SQLite file (default: index-HASH.sqlite in the state\n"
         "                           folder $STATE_DIRECTORY, $XDG_STATE_HOME/frserver or\n"
         "                           ~/.local/state/frserver)\n"
         "  --index-postgresql CONN  keep the index in PostgreSQL (a libpq connection string without a\n"
         "                           password: that comes from PGPASSFILE or ~/.pgpass); servers of one\n"
         "                           index share it: one writes, the others read\n"
         "  --index-settle S         seconds a new recording's files must stay unchanged (default 2)\n"
         "  --max-waits N            waitRecordings requests waiting at a time (default: half the threads)\n"
         "  --no-index               keep no index: every list reads the folder\n"
         "  --help                   this text\n"
         "  --version                the version (as the only argument)\n"
         "\n"
         "Prints the port it listens on as one line to standard output; stops on SIGTERM or SIGINT.\n";
}
