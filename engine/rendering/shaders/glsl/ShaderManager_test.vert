// A source with no code, used to exercise resource lookup.
