// Never built: the project only configures.
