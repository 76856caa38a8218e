// The window's drop handling, driven without a display: what the page hears while files are
// dragged over the window and dropped, and what becomes of the dropped paths.

#include <gtest/gtest.h>

#include <fstream>

#include "app/drop_target.hpp"
#include "tests/support/temp_dir.hpp"
#include "wire/json.hpp"

namespace qm::desktop::app {
namespace {

namespace fs = std::filesystem;

// A temporary folder that can also make files with given bytes, so that a test knows a dropped
// file's size from the text it wrote.
struct Folder : qm::testing::TempDir {
  Folder() : TempDir("qm-drop") {}
  fs::path file(const std::string& name, std::string_view bytes) const {
    // The stream is a temporary that closes at the end of the statement, so the bytes are written
    // out before the path is handed to a test.
    std::ofstream(path / name) << bytes;
    return path / name;
  }
};

// Records the events of a drop target in the order they come. The sink captures this, so the
// object has to outlive the target that uses it.
struct Heard {
  std::vector<std::pair<std::string, std::string>> events;
  shell::EventSink sink() {
    return [this](std::string_view name, std::string json) { events.emplace_back(name, std::move(json)); };
  }
};

// The repeated calls must add nothing: two entered and two left give one true and one false.
TEST(DropTarget, DragAcrossWithoutDroppingTellsTheDragOnlyOnceEachWay) {
  files::PickedTable picked;
  Heard heard;
  DropTarget target(picked, heard.sink());
  target.entered();
  target.entered();  // every motion of the drag
  target.left();
  target.left();
  EXPECT_EQ(heard.events, (decltype(heard.events){{"files://drag", "true"}, {"files://drag", "false"}}));
}

TEST(DropTarget, DroppedFilesArePickedAndDescribedAfterTheDragEnds) {
  Folder folder;
  const fs::path report = folder.file("회의록 (최종).docx", "abc");
  const fs::path photo = folder.file("photo.PNG", "12345");
  fs::create_directory(folder.path / "a folder");
  struct Case {
    const char* what;
    bool left_first;  // the window tells the leave before the drop
    std::vector<fs::path> paths;
    std::vector<std::pair<std::string, std::uint64_t>> registered;  // name, size
  } cases[] = {
      {"two files", false, {report, photo}, {{"회의록 (최종).docx", 3}, {"photo.PNG", 5}}},
      {"two files, the leave told first", true, {report, photo}, {{"회의록 (최종).docx", 3}, {"photo.PNG", 5}}},
      {"a folder and a missing file among them",
       false,
       {folder.path / "a folder", folder.path / "gone.txt", photo},
       {{"photo.PNG", 5}}},
      {"nothing usable", false, {folder.path / "a folder", folder.path / "gone.txt"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    files::PickedTable picked;
    Heard heard;
    DropTarget target(picked, heard.sink());
    target.entered();
    if (c.left_first) target.left();
    target.dropped(c.paths);
    // With the leave told first, dropped must not send a second false, so the count is three in
    // either order. When nothing could be picked there are two events, and no empty list is sent.
    ASSERT_EQ(heard.events.size(), c.registered.empty() ? 2u : 3u);
    EXPECT_EQ(heard.events[1], (std::pair<std::string, std::string>{"files://drag", "false"}));
    if (c.registered.empty()) continue;
    EXPECT_EQ(heard.events[2].first, "files://dropped");
    auto described = wire::from_text<std::vector<files::PickedFileInfo>>(heard.events[2].second);
    ASSERT_TRUE(described) << heard.events[2].second;
    ASSERT_EQ(described->size(), c.registered.size());
    // Held through the loop, so the lookups and the reads through their results happen under one
    // lock.
    auto lock = picked.lock();
    for (std::size_t i = 0; i < described->size(); ++i) {
      const auto& d = (*described)[i];
      EXPECT_EQ(d.name, c.registered[i].first);
      EXPECT_EQ(d.size, c.registered[i].second);
      // The token stands for the dropped file: the page never sees its path.
      auto file = picked.find(d.token);
      ASSERT_TRUE(file);
      EXPECT_EQ(file->name, d.name);
      // Searches the raw JSON text and not the parsed fields, so a path in some extra field would
      // be found too.
      EXPECT_EQ(heard.events[2].second.find(folder.path.string()), std::string::npos);
    }
    // Two files dropped together need different tokens, or the page could not ask for one of them.
    if (described->size() == 2) {
      EXPECT_NE((*described)[0].token, (*described)[1].token);
    }
  }
}

}  // namespace
}  // namespace qm::desktop::app
