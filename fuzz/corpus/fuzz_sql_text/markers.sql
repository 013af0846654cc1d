SELECT :a, ':b' FROM T WHERE X = :A::int; -- c
