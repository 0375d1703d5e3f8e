Dim i, aus
For i = 1 To 15
    If i Mod 15 = 0 Then
        aus = aus & "FizzBuzz"
    ElseIf i Mod 3 = 0 Then
        aus = aus & "Fizz"
    ElseIf i Mod 5 = 0 Then
        aus = aus & "Buzz"
    Else
        aus = aus & i
    End If
    If i < 15 Then aus = aus & ","
Next
MsgBox aus
'> 1,2,Fizz,4,Buzz,Fizz,7,8,Fizz,Buzz,11,Fizz,13,14,FizzBuzz
