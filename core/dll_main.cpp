// Loader hooks of the shared library. Nothing runs at load yet.
