// runReplay: builds one run's objects (fonts, display, the scripted platform, input, the
// program's state), runs the program until it or the script ends, runs the dump and shot
// lines left, and writes the timings. Nothing outlives the call, so runs are independent.
#include <cstdio>
#include <exception>
#include <fstream>
#include <memory>
#include <ostream>

#include "app/app.h"
#include "display/fonts.h"
#include "display/program_end.h"
#include "program/program.h"
#include "platform/replay/replay.h"
#include "platform/replay/script_platform.h"

namespace ventrask {

namespace {

// "LINE MS" per line, or "LINE MS COMPOSED_MS" when the frames were composed.
bool writeTimings(const std::filesystem::path& file,
                  const std::vector<std::pair<int, double>>& timings,
                  const std::vector<double>* composed) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  for (std::size_t i = 0; i < timings.size(); ++i) {
    char buffer[96];
    if (composed && i < composed->size())
      std::snprintf(buffer, sizeof buffer, "%d %.3f %.3f\n", timings[i].first, timings[i].second,
                    (*composed)[i]);
    else
      std::snprintf(buffer, sizeof buffer, "%d %.3f\n", timings[i].first, timings[i].second);
    out << buffer;
  }
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int runReplay(const Script& script, const ReplayOptions& options, std::ostream& err) {
  std::string error;
  std::unique_ptr<Fonts> fonts = Fonts::create(error);
  if (!fonts) {
    err << error << '\n';
    return 1;
  }
  Display display(*fonts);
  ScriptPlatform platform(script, display, err, options.compose);
  Input input(platform);
  platform.attach(input);
  auto app = std::make_unique<App>(display, input, options.dir);
  int code = 0;
  try {
    runProgram(*app);
  } catch (const ProgramEnd&) {
  } catch (const std::exception& e) {
    // Not a way the program ends; reported so a fault never passes as a clean run.
    err << "the program failed: " << e.what() << '\n';
    code = 1;
  }
  platform.finish();
  if (!platform.outputsWritten()) code = 1;
  if (!options.timings.empty() &&
      !writeTimings(options.timings, platform.timings(),
                    options.compose ? &platform.composedTimings() : nullptr)) {
    err << "cannot write " << options.timings << '\n';
    code = 1;
  }
  return code;
}

}  // namespace ventrask
