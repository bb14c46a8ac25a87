# writer library: filled in with the writer units
