/*
 * Tests the text handed to the plot viewer and the command that delivers it. plot_text builds it
 * from the store, the parcel selection and the settings: the Z00 and G00 header records end in CR
 * LF, while the point, parcel and closing records end in LF alone. plot_selected_parcels puts that
 * text on the clipboard and then starts one of two viewer programs, or says where it looked for
 * them.
 */
#include "sima_export/plot.h"

#include <gtest/gtest.h>

#include "tests/sima_export/example_data.h"
#include "tests/support/test_support.h"

namespace kelvara {
namespace {

// Each A01 record gains a trailing 0 field, and each B01 carries the point number only, without
// the name.
const std::string kExampleText =
    "Z00,NEW_SIMA\r\n"
    "G00,01,P,\r\n"
    "A01,3,K3,100.5,-20.25,0,\n"
    "A01,7,K 7,101,-19,0,\n"
    "D00,1,12-1,1,\n"
    "B01,3\n"
    "B01,7\n"
    "B01,3\n"
    "Z00,\n";

// label_caption becomes the G00 label field; range_text drives the range search.
MainSettings plot_settings(const std::string& range) {
  MainSettings settings;
  settings.range_text = range;
  settings.label_caption = "P";
  return settings;
}

TEST(Plot, BuildsTheExampleTextWithItsOwnLineEnds) {
  auto data = testing::load_lines(testing::kExampleSurvey);
  data->select_rows({0});
  EXPECT_EQ(plot_text(*data->store, data->list, plot_settings("0")), kExampleText);
}

// Point 123456 lies about 1.4 m from point 1 at the origin, so only the range of 5 brings it in.
TEST(Plot, NumbersFromOneNamesAsStoredAndOnlyTheSelectionAfterARange) {
  auto data = testing::load_lines({"A01,1,\"A B \",0,0,", "A01,2,B,10.125,0,", "A01,3,C,0,10,",
                                   "A01,123456,near,1,-1,", "D00,1,12 3,1,", "B01,1,A,", "B01,2,B,",
                                   "D00,2,9,1,", "B01,3,C,", "B01,1,A,"});
  data->list.select_all_parcels();
  const std::string with_range = plot_text(*data->store, data->list, plot_settings("5"));
  EXPECT_EQ(with_range,
            "Z00,NEW_SIMA\r\nG00,01,P,\r\n"
            "A01,1,A B ,0,0,0,\nA01,2,B,10.125,0,0,\nA01,3,C,0,10,0,\n"
            "A01,123456,near,1,-1,0,\n"
            "D00,1,9,1,\nB01,3\nB01,1\n"
            "D00,2,12 3,1,\nB01,1\nB01,2\n"
            "Z00,\n");
  // Range "0" searches nothing, so the point that is on no boundary is left out.
  EXPECT_EQ(plot_text(*data->store, data->list, plot_settings("0")).find("123456"),
            std::string::npos);
}

// The label is the loaded file's path, which may hold line ends: they would start records of
// their own in the viewer's text.
TEST(Plot, LineEndsInTheLabelStayInsideItsRecord) {
  auto data = testing::load_lines(testing::kExampleSurvey);
  data->select_rows({0});
  MainSettings settings = plot_settings("0");
  settings.label_caption = "/data/x\r\nA01,9,INJECTED,1,1,\nB01,9\rend.SIM";
  const std::string text = plot_text(*data->store, data->list, settings);
  // A CR LF pair turns into one blank, and a lone CR or LF turns into one blank too.
  EXPECT_EQ(text.substr(0, text.find("A01,3")),
            "Z00,NEW_SIMA\r\nG00,01,/data/x A01,9,INJECTED,1,1, B01,9 end.SIM,\r\n");
  EXPECT_EQ(text.find("\nA01,9"), std::string::npos);
}

TEST(Plot, PutsTheTextOnTheClipboardAndStartsTheViewer) {
  struct Case {
    std::set<std::string> existing;
    std::vector<std::string> started;
    std::vector<std::string> messages;
  };
  // Programs carry their suffix on Windows, and are joined to their folder by its separator.
#ifdef _WIN32
  const std::string exe = ".exe";
  const std::string folder = "/opt/kelvara\\";
#else
  const std::string exe;
  const std::string folder = "/opt/kelvara/";
#endif
  // tolvex is started when both programs exist; tolvexmini is only the fallback.
  const std::string tolvex = folder + "tolvex" + exe;
  const std::string mini = folder + "tolvexmini" + exe;
  const Case cases[] = {
      {{tolvex, mini}, {tolvex}, {}},
      {{mini}, {mini}, {}},
      // The message names the programs and the folder they were looked for in.
      {{"/elsewhere/tolvex" + exe},
       {},
       {"プロット用のビューアー（tolvex" + exe + " または tolvexmini" + exe +
        "）が、フォルダー「/opt/kelvara」に見つかりません。このフォルダーにどちらかを置いてください"
        "（クリップボードにはプロットデータが入っています）"}},
  };
  for (const Case& c : cases) {
    auto data = testing::load_lines(testing::kExampleSurvey);
    data->select_rows({0});
    ScriptedServices platform;
    // The old content must be replaced in every case, even when no viewer is found.
    platform.clipboard.content = "what was there";
    platform.launcher.existing = c.existing;
    plot_selected_parcels(*data->store, data->list, plot_settings("0"), platform.services());
    EXPECT_EQ(platform.clipboard.content, kExampleText);
    EXPECT_EQ(platform.launcher.started, c.started);
    EXPECT_EQ(platform.messages.shown, c.messages);
  }
}

}  // namespace
}  // namespace kelvara
