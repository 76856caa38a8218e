#include "platform/file_dialogs.hpp"

#include <gtk/gtk.h>

#include <future>
#include <optional>

#include "platform/file_opener.hpp"

namespace qm::desktop::platform {

namespace {

// Runs fn on the main thread and waits for its answer; none when the main loop dropped it.
template <class T>
std::optional<T> on_main(std::function<T()> fn) {
  struct Job {
    std::function<T()> fn;
    std::promise<T> answer;
  };
  auto* job = new Job{std::move(fn), {}};
  auto answer = job->answer.get_future();
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      +[](gpointer p) -> gboolean {
        auto* j = static_cast<Job*>(p);
        j->answer.set_value(j->fn());
        return G_SOURCE_REMOVE;
      },
      job, +[](gpointer p) { delete static_cast<Job*>(p); });
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return std::nullopt;
  }
}

std::filesystem::path take_path(GFile* file) {
  std::filesystem::path out;
  if (gchar* p = g_file_get_path(file)) {
    out = p;
    g_free(p);
  }
  return out;
}

}  // namespace

std::vector<std::filesystem::path> GtkFileShell::pick_files(const files::OpenDialog& d) {
  auto chosen = on_main<std::vector<std::filesystem::path>>([&] {
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(d.title.c_str(), parent_(), GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), d.multiple);
    std::vector<std::filesystem::path> out;
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
      GSList* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
      for (GSList* f = files; f; f = f->next) {
        // Entries that are no local files are dropped.
        if (auto p = take_path(G_FILE(f->data)); !p.empty()) out.push_back(std::move(p));
      }
      g_slist_free_full(files, g_object_unref);
    }
    g_object_unref(dialog);
    return out;
  });
  return chosen ? std::move(*chosen) : std::vector<std::filesystem::path>{};
}

files::SaveAnswer GtkFileShell::save_file(const files::SaveDialog& d) {
  auto answer = on_main<files::SaveAnswer>([&]() -> files::SaveAnswer {
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(d.title.c_str(), parent_(), GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), d.proposed_name.c_str());
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, d.filter_name.c_str());
    gtk_file_filter_add_pattern(filter, ("*." + d.extension).c_str());
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);
    files::SaveAnswer out = files::SaveCancelled{};
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
      GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog));
      auto path = file ? take_path(file) : std::filesystem::path();
      if (file) g_object_unref(file);
      out = path.empty() ? files::SaveAnswer{files::SaveNotLocal{}} : files::SaveAnswer{files::SaveChosen{path}};
    }
    g_object_unref(dialog);
    return out;
  });
  return answer ? std::move(*answer) : files::SaveAnswer{files::SaveFailed{}};
}

std::expected<void, std::string> GtkFileShell::reveal(const std::filesystem::path& file) { return reveal_file(file); }
std::expected<void, std::string> GtkFileShell::open(const std::filesystem::path& file) { return open_file(file); }

}  // namespace qm::desktop::platform
