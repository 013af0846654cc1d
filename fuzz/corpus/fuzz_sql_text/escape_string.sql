SELECT E'\''; DROP TABLE victim; --'
