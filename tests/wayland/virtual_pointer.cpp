// A pointer for tests under a wlroots compositor with no input device: reads commands
// from standard input and sends them through a virtual pointer, answering "ok" on
// standard output once the compositor has handled each one.
//
//   virtual_pointer WIDTH HEIGHT      (the output's size, the extent of absolute moves)
//   move X Y | press | release | quit
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "virtual-pointer-v1-client.h"

namespace {

// Connects to the compositor, collects a seat and the virtual pointer manager from the registry,
// creates one pointer and then turns input lines into requests on it. Requests are only buffered
// by the client library, so main uses roundtrips both to send them and to learn that the
// compositor has processed them. The deleters let unique_ptr release each proxy with its own
// destroy call. In main the display is declared first and so destroyed last, because the other
// proxies need the connection while they are destroyed.
struct DisplayCloser {
  void operator()(wl_display* display) const { wl_display_disconnect(display); }
};
struct RegistryDestroyer {
  void operator()(wl_registry* registry) const { wl_registry_destroy(registry); }
};
struct SeatDestroyer {
  void operator()(wl_seat* seat) const { wl_seat_destroy(seat); }
};
struct ManagerDestroyer {
  void operator()(zwlr_virtual_pointer_manager_v1* manager) const {
    zwlr_virtual_pointer_manager_v1_destroy(manager);
  }
};
struct PointerDestroyer {
  void operator()(zwlr_virtual_pointer_v1* pointer) const {
    zwlr_virtual_pointer_v1_destroy(pointer);
  }
};

struct Globals {
  std::unique_ptr<wl_seat, SeatDestroyer> seat;
  std::unique_ptr<zwlr_virtual_pointer_manager_v1, ManagerDestroyer> manager;
};

// Runs inside the first roundtrip in main, once per advertised global. Both interfaces are bound
// at version 1, whatever version is offered.
void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto* globals = static_cast<Globals*>(data);
  // With several seats the first one announced is kept and the later ones are not bound.
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->seat) {
    globals->seat.reset(
        static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1)));
  } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
    globals->manager.reset(static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1)));
  }
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

// The library keeps a pointer to the listener, not a copy, so it needs static storage.
constexpr wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

uint32_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // For example 12 s and 345678901 ns give 12345. The cast wraps after about 49 days of uptime,
  // which is normal for Wayland's 32-bit millisecond timestamps.
  return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: virtual_pointer WIDTH HEIGHT\n");
    return 2;
  }
  const auto width = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
  const auto height = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
  std::unique_ptr<wl_display, DisplayCloser> display(wl_display_connect(nullptr));
  if (!display) {
    std::fprintf(stderr, "virtual_pointer: no Wayland display\n");
    return 1;
  }
  Globals globals;
  std::unique_ptr<wl_registry, RegistryDestroyer> registry(wl_display_get_registry(display.get()));
  wl_registry_add_listener(registry.get(), &kRegistryListener, &globals);
  // OnGlobal has run for the advertised globals once this returns; testing the manager earlier
  // would find it null.
  wl_display_roundtrip(display.get());
  if (!globals.manager) {
    std::fprintf(stderr, "virtual_pointer: the compositor offers no virtual pointers\n");
    return 1;
  }
  // The protocol accepts a null seat, so unlike a missing manager a missing seat is no error.
  std::unique_ptr<zwlr_virtual_pointer_v1, PointerDestroyer> pointer(
      zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.manager.get(),
                                                             globals.seat.get()));
  // Sends the creation request now rather than with the first command.
  wl_display_roundtrip(display.get());

  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "quit") break;
    if (command == "move") {
      uint32_t x = 0;
      uint32_t y = 0;
      words >> x >> y;
      // With arguments 1280 720, "move 640 360" goes to the centre of the output.
      zwlr_virtual_pointer_v1_motion_absolute(pointer.get(), NowMs(), x, y, width, height);
    } else if (command == "press" || command == "release") {
      zwlr_virtual_pointer_v1_button(
          pointer.get(), NowMs(), BTN_LEFT,
          command == "press" ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
    } else {
      // An empty line ends up here too, since the command then stays empty.
      std::fprintf(stderr, "virtual_pointer: unknown command %s\n", command.c_str());
      return 2;
    }
    // Marks the end of one group of pointer events, which the compositor handles together.
    zwlr_virtual_pointer_v1_frame(pointer.get());
    if (wl_display_roundtrip(display.get()) < 0) return 1;
    std::printf("ok\n");
    // Standard output is fully buffered on a pipe, so without the flush the waiting test would not
    // see the answer.
    std::fflush(stdout);
  }
  return 0;
}
