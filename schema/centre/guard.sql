-- The owner's guard, run every few seconds by the job centre-setup installs
-- (as the guard's login, which may run this and the job that applies the
-- card movements, and nothing else): ends shop sessions that sit idle in an
-- open transaction, or whose transaction is older than the limits, however
-- busy they keep it (a shop can lift its own session's limits, not this),
-- and removes large objects shop roles made. Only this database's sessions.
create function public.CentreGuard(nIdleSeconds integer, nTransactionSeconds integer) returns text
language plpgsql security definer set search_path = public, pg_temp
set lock_timeout = '5s' set statement_timeout = '30s'
as $$
declare
  ended integer := 0;
  removed integer := 0;
  p record;
begin
  for p in select a.pid from pg_catalog.pg_stat_activity a join pg_catalog.pg_roles r on r.oid = a.usesysid
            where a.datname = pg_catalog.current_database() and a.pid <> pg_catalog.pg_backend_pid()
              and not r.rolsuper and pg_catalog.pg_has_role(r.oid, 'centre_shop', 'MEMBER')
              and ((a.state like 'idle in transaction%'
                    and a.state_change < pg_catalog.clock_timestamp() - pg_catalog.make_interval(secs => nIdleSeconds))
                   or a.xact_start < pg_catalog.clock_timestamp() - pg_catalog.make_interval(secs => nTransactionSeconds))
  loop
    if pg_catalog.pg_terminate_backend(p.pid) then
      ended := ended + 1;
    end if;
  end loop;
  for p in select m.oid from pg_catalog.pg_largeobject_metadata m join pg_catalog.pg_roles r on r.oid = m.lomowner
            where not r.rolsuper and pg_catalog.pg_has_role(r.oid, 'centre_shop', 'MEMBER') loop
    perform pg_catalog.lo_unlink(p.oid);
    removed := removed + 1;
  end loop;
  return pg_catalog.format('%s shop sessions ended, %s large objects removed', ended, removed);
end
$$;
revoke all on function public.CentreGuard(integer, integer) from public;
grant execute on function public.CentreGuard(integer, integer) to centre_guard;
