Dim fib(), i
ReDim fib(1)
fib(0) = 0 : fib(1) = 1
For i = 2 To 10
    ReDim Preserve fib(i)
    fib(i) = fib(i - 1) + fib(i - 2)
Next
MsgBox Join(fib, ", ")
'> 0, 1, 1, 2, 3, 5, 8, 13, 21, 34, 55
