
select convert(char(10),getdate(),120) As SDATE,
convert(char(8),getdate(),114) as STIME, replace(convert(varchar, getdate(), 108),':',''), substring(convert(varchar, getdate(), 121),1,10), CASE 'a' WHEN 'A' THEN 1 ELSE 0 END, N'한' + 'x' /* c */
