// Placeholder until the first game sources land.
