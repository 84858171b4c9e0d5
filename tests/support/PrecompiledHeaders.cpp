// The object the tests' precompiled headers are made with (cmake/Layers.cmake); nothing of its own.
