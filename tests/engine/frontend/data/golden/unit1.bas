Dim u
u = 1
