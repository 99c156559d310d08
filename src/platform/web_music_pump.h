#pragma once
// Web build only: the display's event pump hands the page's player reports to the music here,
// once per presentation, so that sync events fire on the show's own thread as their rows are
// heard. Internal to the platform layer.
void webMusicPump();
