// Placeholder source for a module that has only headers so far.
