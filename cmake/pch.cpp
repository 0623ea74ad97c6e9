// The translation unit that compiles the shared precompiled header (cmake/build_speed.cmake).
