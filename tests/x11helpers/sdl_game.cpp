// A stand-in for the game as its Linux build takes chat: an SDL2 window
// with SDL's text input on, which SDL passes through the input method
// (SDL_IM_MODULE, XMODIFIERS). It appends every text input event to a file
// at once and in order, and "\n" for each Enter the game gets as a key.
// Prints its X window id on stdout once it is on the screen.
//
//   sdl_game TITLE FILE [--frame-ms N] [--pause-file PATH] [--grab-keyboard 1]
//
// Like a game, it reads its events once a frame: --frame-ms sets the frame
// (16 ms by default). With --frame-ms 0 it reads each event as it arrives
// instead: it waits on its X connection, and SDL hands out the input
// method's text as it reads the key that brought it (what the input method
// sends on its own, with no key, waits at most a millisecond). While PATH
// exists it reads none at all, as a game busy loading does: what arrives
// meanwhile waits in its queue. With VELMORA_GAME_TIMES set, each character
// of text input and each release of Enter also add a line to that file: the
// steady clock's microseconds when SDL made the event, as it read what the
// X server or the input method sent (an event watch), and what came
// ("release-enter", or the character's code). Read once a frame, whatever
// came during a frame is made, and noted, when the frame reads it. With
// --grab-keyboard 1 it takes the keyboard as a game that captures it does
// (SDL_SetWindowKeyboardGrab: an X keyboard grab on its window, held while
// it has the focus).
#include <SDL.h>
#include <SDL_syswm.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool Exists(const std::string& path) {
  struct stat st{};
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

// Notes when `what` came in the times file, if there is one.
void NoteTime(FILE* times, const std::string& what) {
  if (times == nullptr) return;
  const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  std::fprintf(times, "%lld %s\n", static_cast<long long>(now.count()), what.c_str());
}

// Notes the characters of text input and the releases of Enter as SDL
// makes them, before they wait in its queue.
int NoteEvent(void* times, SDL_Event* event) {
  auto* file = static_cast<FILE*>(times);
  if (event->type == SDL_TEXTINPUT) {
    for (const char* c = event->text.text; *c != '\0'; ++c) {
      NoteTime(file, std::to_string(static_cast<unsigned char>(*c)));
    }
  }
  if (event->type == SDL_KEYUP && event->key.keysym.sym == SDLK_RETURN) {
    NoteTime(file, "release-enter");
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: sdl_game TITLE FILE [--frame-ms N] [--pause-file PATH] "
                 "[--grab-keyboard 1]\n");
    return 2;
  }
  int frame_ms = 16;
  std::string pause_file;
  bool grab_keyboard = false;
  for (int i = 3; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--frame-ms") == 0) frame_ms = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--pause-file") == 0) pause_file = argv[i + 1];
    if (std::strcmp(argv[i], "--grab-keyboard") == 0) grab_keyboard = std::atoi(argv[i + 1]) != 0;
  }
  FILE* out = std::fopen(argv[2], "ab");
  if (out == nullptr) return 2;
  std::setvbuf(out, nullptr, _IONBF, 0);
  const char* times_path = std::getenv("VELMORA_GAME_TIMES");
  FILE* times = times_path != nullptr ? std::fopen(times_path, "ab") : nullptr;
  if (times != nullptr) std::setvbuf(times, nullptr, _IONBF, 0);

  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "sdl_game: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow(argv[1], 400, 300, 320, 200, SDL_WINDOW_SHOWN);
  if (window == nullptr) {
    std::fprintf(stderr, "sdl_game: %s\n", SDL_GetError());
    return 1;
  }
  SDL_StartTextInput();
  if (grab_keyboard) SDL_SetWindowKeyboardGrab(window, SDL_TRUE);
  if (times != nullptr) SDL_AddEventWatch(NoteEvent, times);

  bool announced = false;
  for (bool running = true; running;) {
    if (!Exists(pause_file)) {
      SDL_Event event;
      // Read as they come: a millisecond's wait for the first, then all
      // that are in.
      if (frame_ms == 0) SDL_WaitEventTimeout(nullptr, 1);
      while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) running = false;
        if (event.type == SDL_TEXTINPUT) std::fputs(event.text.text, out);
        if (event.type == SDL_KEYDOWN && (event.key.keysym.sym == SDLK_RETURN ||
                                          event.key.keysym.sym == SDLK_KP_ENTER)) {
          std::fputs("\n", out);
        }
      }
    }
    if (!announced) {
      SDL_SysWMinfo info;
      SDL_VERSION(&info.version);
      if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        std::printf("%lu\n", static_cast<unsigned long>(info.info.x11.window));
        std::fflush(stdout);
        announced = true;
      }
    }
    if (frame_ms > 0) {
      SDL_Delay(static_cast<Uint32>(frame_ms));
    } else if (Exists(pause_file)) {
      SDL_Delay(16);
    }
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  std::fclose(out);
  return 0;
}
