"""Under X11 without a window manager (Xvfb) nothing takes a request to move a window,
so the window still follows a drag of its title bar by itself."""

import unittest

from e2e_support import Journey, run

# A point of the English management window's caption band where no control takes the mouse.
CAPTION_POINT = (585, 50)


class DragWithoutWindowManager(Journey):
    language = "en"

    def geometry(self, world, window):
        out = run(["xdotool", "getwindowgeometry", "--shell", window], env=world.env()).stdout
        fields = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return tuple(int(fields[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))

    def drag(self, world, window, start, delta):
        run(["xdotool", "mousemove", "--sync", "--window", window, *map(str, start),
             "mousedown", "1", "mousemove_relative", "--sync", *map(str, delta),
             "mouseup", "1"], env=world.env())
        world.pointer = None

    def test_title_bar_moves_the_window(self):
        world = self.open_world()
        window = world.main_window()
        x, y, width, height = self.geometry(world, window)
        self.drag(world, window, CAPTION_POINT, (150, 90))
        world.wait(lambda: self.geometry(world, window) == (x + 150, y + 90, width, height),
                   "the window moved by (150, 90)")


if __name__ == "__main__":
    unittest.main()
