/*
 * Stored procedures the plug-in's table links call on a Sybase server:
 *
 *   sp_Get1IndexQX table          one row: the columns of a unique index of
 *                                 the table, separated by commas; no row when
 *                                 the table has no unique index (the link is
 *                                 then read-only)
 *   sp_GetTypeQX table, column    one row: the column's type code (the
 *                                 syscolumns type) as a smallint; no row when
 *                                 the column does not exist
 *
 * When to run it: once in every database that holds tables used through table
 * links, before the first link to them is made, by a user allowed to create
 * procedures in that database (the database owner, for instance):
 *
 *     isql -S SERVER -U user -D database -i sql/create_procedures.sql
 *
 * Running it again replaces the procedures. Execution is granted to public.
 */

if exists (select 1 from sysobjects where name = 'sp_Get1IndexQX' and type = 'P')
    drop procedure sp_Get1IndexQX
go

create procedure sp_Get1IndexQX
    @tabname varchar(255)
as
begin
    declare @objid int,
            @indid smallint,
            @keyno smallint,
            @col   varchar(255),
            @list  varchar(255)

    select @objid = object_id(@tabname)
    if @objid is null
        return 1

    /* The first unique index (status bit 2), the clustered one when unique. */
    select @indid = min(indid)
      from sysindexes
     where id = @objid
       and indid > 0 and indid < 255
       and (status & 2) = 2
    if @indid is null
        return 0

    /* Its key columns in key order; index_col answers null past the last. */
    select @keyno = 1
    select @col = index_col(@tabname, @indid, @keyno)
    while @col is not null
    begin
        if @list is null
            select @list = @col
        else
            select @list = @list + ',' + @col
        select @keyno = @keyno + 1
        select @col = index_col(@tabname, @indid, @keyno)
    end

    if @list is not null
        select @list
    return 0
end
go

grant execute on sp_Get1IndexQX to public
go

if exists (select 1 from sysobjects where name = 'sp_GetTypeQX' and type = 'P')
    drop procedure sp_GetTypeQX
go

create procedure sp_GetTypeQX
    @tabname varchar(255),
    @colname varchar(255)
as
begin
    select convert(smallint, c.type)
      from syscolumns c
     where c.id = object_id(@tabname)
       and c.name = @colname
    return 0
end
go

grant execute on sp_GetTypeQX to public
go
