// End-to-end runs of petrelset (being written).
